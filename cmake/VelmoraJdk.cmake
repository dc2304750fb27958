# The host build embeds and targets JDK 17. When JAVA_HOME is not set, prefer
# the distribution's JDK 17 over whatever other JDK the machine may carry.
if(NOT DEFINED ENV{JAVA_HOME})
    file(GLOB _velmora_jdk17 LIST_DIRECTORIES true "/usr/lib/jvm/java-17-openjdk*")
    list(SORT _velmora_jdk17)
    if(_velmora_jdk17)
        list(GET _velmora_jdk17 0 _velmora_jdk)
        set(ENV{JAVA_HOME} "${_velmora_jdk}")
    endif()
endif()
message(STATUS "JAVA_HOME: $ENV{JAVA_HOME}")
