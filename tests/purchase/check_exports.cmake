# Checks the dynamic symbols of libVelmoraIAP.so (nm -D, demangled): what the
# game and the VM use is exported, what is file-local or internal is not.
#   cmake -DLIBRARY=<path> -DNM=<nm> -P check_exports.cmake

cmake_minimum_required(VERSION 3.16)

execute_process(COMMAND ${NM} -D -C --defined-only ${LIBRARY}
    OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()

# Each pattern follows "<address> <T|W|V> " and may not cross a line.
set(exported
    "JNI_OnLoad\n"
    "Java_com_velmora_android_sdk_iap_lib_VelmoraIAPWrapper_nativeOnGetProducts\n"
    "Java_com_velmora_android_sdk_iap_lib_VelmoraIAPWrapper_nativeOnGetOwnedProducts\n"
    "Java_com_velmora_android_sdk_iap_lib_VelmoraIAPWrapper_nativeOnPayment\n"
    "Java_com_velmora_android_sdk_iap_lib_VelmoraIAPWrapper_nativeOnConsumePurchasedItems\n"
    "VelmoraIAP_getVersion\n"
    "VelmoraIAP_setCallbacks\n"
    "VelmoraIAP_removeCallbacks\n"
    "VelmoraIAP_getCallbacks\n"
    "VelmoraIAP_setOperationMode\n"
    "VelmoraIAP_getProductDetails\n"
    "VelmoraIAP_getOwnedList\n"
    "VelmoraIAP_startPayment\n"
    "VelmoraIAP_consumePurchasedItems\n"
    "velmora::IAP::setListener\\(velmora::IAPListener\\*\\)"
    "velmora::IAP::startPayment\\("
    "velmora::IAPJniWrapper::getInstance\\(\\)"
    "velmora::IAPJniWrapper::onPayment\\("
    "velmora::PurchaseVo::PurchaseVo\\("
    "json98::Json::parse\\("
    "jnicpp11::JavaClass::getClass\\("
    "jnicpp11::Jni::getEnv\\(\\)"
    "base64_encode[^(\n]*\\("
    "base64_decode\\(")
set(private
    "velmora::toStandardUtf8"
    "anonymous namespace"
    "BorrowedAnswerChars"
    "logEscapedException"
    "buildRecords"
    "callWrapper"
    "wrapperClassPath"
    "JsonParser"
    "makeGlobalClassRef"
    "releaseGlobalClassRef"
    "releaseLocalObjectRef"
    "detachOnExit")

set(failures "")
foreach(pattern ${exported})
    if(NOT "\n${symbols}" MATCHES "\n[0-9a-f]+ [TWV] ${pattern}")
        string(APPEND failures "  not exported: ${pattern}\n")
    endif()
endforeach()
foreach(name ${private})
    string(FIND "${symbols}" "${name}" at)
    if(NOT at EQUAL -1)
        string(APPEND failures "  exported but private: ${name}\n")
    endif()
endforeach()

if(failures)
    message(FATAL_ERROR "libVelmoraIAP.so exports:\n${failures}")
endif()
message(STATUS "libVelmoraIAP.so exports what it should, and nothing private of those checked")
