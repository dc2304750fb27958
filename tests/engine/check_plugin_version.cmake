# Fails unless the plug-in descriptor PLUGIN names VERSION as its VersionName.
#   cmake -DPLUGIN=VelmoraIAP.uplugin -DVERSION=1.0.0 -P check_plugin_version.cmake
cmake_minimum_required(VERSION 3.19)
file(READ "${PLUGIN}" descriptor)
string(JSON named GET "${descriptor}" VersionName)
if(NOT named STREQUAL VERSION)
    message(FATAL_ERROR "${PLUGIN}: VersionName \"${named}\", the SDK's version is ${VERSION}")
endif()
