# Checks the dynamic symbols of libVelmoraIAP.so (nm -D) against the designed
# interface, both ways: every symbol it exports belongs to the interface, and
# every part of the interface is exported. The library is built hidden, and
# VELMORA_IAP_API (VelmoraIAPExport.h) marks the interface: a mark added to an
# internal, or one lost from the interface, fails here. So does a symbol of
# the standard library (an instantiation over our types, which keeps its
# default visibility: the version script VelmoraIAP.map makes them local) and
# a private or protected member of an exported class (VELMORA_IAP_HIDDEN), as
# the installed headers declare them (private_members.py, through clang++).
#   cmake -DLIBRARY=<path> -DNM=<nm> [-DPYTHON=<python3> -DCLANGXX=<clang++>
#         -DHEADERS=<a|b> -DFLAGS=<-I..|-I..>] -P check_exports.cmake

cmake_minimum_required(VERSION 3.16)

# The C names: the JNI entry points the VM binds by name, the C interface
# and the reconciliation's C form.
set(designed_c_names
    JNI_OnLoad
    Java_com_velmora_android_sdk_iap_lib_VelmoraIAPWrapper_nativeOnGetProducts
    Java_com_velmora_android_sdk_iap_lib_VelmoraIAPWrapper_nativeOnGetOwnedProducts
    Java_com_velmora_android_sdk_iap_lib_VelmoraIAPWrapper_nativeOnPayment
    Java_com_velmora_android_sdk_iap_lib_VelmoraIAPWrapper_nativeOnConsumePurchasedItems
    VelmoraIAP_getVersion
    VelmoraIAP_setCallbacks
    VelmoraIAP_removeCallbacks
    VelmoraIAP_getCallbacks
    VelmoraIAP_removeCallbacksOf
    VelmoraIAP_setOperationMode
    VelmoraIAP_getProductDetails
    VelmoraIAP_getOwnedList
    VelmoraIAP_startPayment
    VelmoraIAP_consumePurchasedItems
    VelmoraIAP_createQueue
    VelmoraIAP_setQueue
    VelmoraIAP_dispatchQueue
    VelmoraIAP_dispatchLastQueue
    VelmoraIAP_getQueuePending
    VelmoraIAP_destroyQueue
    VelmoraIAP_createRunAnswers
    VelmoraIAP_addPaymentAnswer
    VelmoraIAP_addConsumptionAnswer
    VelmoraIAP_destroyRunAnswers
    VelmoraIAP_reconcile
    VelmoraIAP_freePlan)

# The C++ interface, by owner (a class with its members, typeinfo and vtable,
# or a free function with its overloads), as the mark applies to it.
set(designed_cpp_owners
    velmora::IAP
    velmora::IAPListener
    velmora::IAPQueuedListener
    velmora::IAPJniWrapper
    velmora::BaseVo
    velmora::ProductVo
    velmora::OwnedProductVo
    velmora::PurchaseVo
    velmora::ConsumeVo
    velmora::reconciliation::logUnrecordablePurchase
    json98::Json
    json98::encode
    jnicpp11::Jni
    jnicpp11::JniException
    jnicpp11::AppClassLoader
    jnicpp11::JavaClass
    jnicpp11::JavaObject
    jnicpp11::JavaArray
    jnicpp11::MethodSignature
    jnicpp11::env_util::findClass
    jnicpp11::env_util::getMethodId
    jnicpp11::env_util::getFieldId
    jnicpp11::makeArg
    jnicpp11::makeArgUnless
    jnicpp11::PendingExceptionGuard
    jnicpp11::LocalFrame
    jnicpp11::toJString
    jnicpp11::fromJString
    base64_encode
    base64_decode)

# The library's own types, which installed headers name but a game never
# makes or holds: an exported function that takes or gives one serves the
# library alone (VELMORA_IAP_HIDDEN).
set(internal_types velmora::AnswerKind velmora::AnswerSink velmora::ListenerSlot)

# The private and protected members of the installed headers' classes.
set(private_members "")
if(DEFINED CLANGXX)
    if(NOT CLANGXX OR NOT PYTHON)
        message(FATAL_ERROR "the export check needs clang++ and python3 to read the headers' "
            "private members (found: '${CLANGXX}', '${PYTHON}')")
    endif()
    string(REPLACE "|" ";" HEADERS "${HEADERS}")
    string(REPLACE "|" ";" FLAGS "${FLAGS}")
    execute_process(COMMAND ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/private_members.py ${CLANGXX}
            ${HEADERS} -- ${FLAGS}
        OUTPUT_VARIABLE private_listing RESULT_VARIABLE result)
    if(NOT result EQUAL 0 OR private_listing STREQUAL "")
        message(FATAL_ERROR "private_members.py could not read the installed headers")
    endif()
    string(REGEX REPLACE "\n$" "" private_listing "${private_listing}")
    string(REPLACE "\n" ";" private_members "${private_listing}")
endif()

# The same listing twice, unsorted so that the lines match: mangled to sort
# out the standard library, demangled to name owners and to read.
foreach(form mangled demangled)
    set(options -D --defined-only -p)
    if(form STREQUAL "demangled")
        list(APPEND options -C)
    endif()
    execute_process(COMMAND ${NM} ${options} ${LIBRARY}
        OUTPUT_VARIABLE listing RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "nm failed on ${LIBRARY}")
    endif()
    string(REGEX REPLACE "\n$" "" listing "${listing}")
    string(REPLACE ";" "," listing "${listing}")
    string(REPLACE "\n" ";" ${form} "${listing}")
endforeach()
list(LENGTH mangled count)
list(LENGTH demangled demangled_count)
if(NOT count EQUAL demangled_count OR count EQUAL 0)
    message(FATAL_ERROR "nm listed ${count} and ${demangled_count} symbols of ${LIBRARY}")
endif()

# owner_of(<out> <demangled name>): the qualified name the symbol belongs to,
# without return type, parameters or template arguments.
function(owner_of out name)
    string(REGEX REPLACE "^(typeinfo name for|typeinfo for|vtable for|VTT for|guard variable for) " ""
        name "${name}")
    string(REGEX REPLACE "operator(<<=|>>=|<<|>>|<=|>=|<|>|->\\*|->|\\(\\))" "operator@" name "${name}")
    set(previous "")
    while(NOT name STREQUAL previous)
        set(previous "${name}")
        string(REGEX REPLACE "<[^<>]*>" "" name "${name}")
    endwhile()
    string(REGEX REPLACE "\\(.*" "" name "${name}")
    string(REGEX REPLACE "\\[abi:[^]]*\\]" "" name "${name}")
    string(REGEX REPLACE "operator.*" "operator" name "${name}")
    string(REGEX REPLACE ".* " "" name "${name}")
    set(${out} "${name}" PARENT_SCOPE)
endfunction()

set(extra "")
set(standard "")
set(private "")
set(internal "")
set(seen_owners "")
set(seen_c_names "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    list(GET mangled ${i} line)
    list(GET demangled ${i} readable)
    string(REGEX REPLACE "^[0-9a-f]* [A-Za-z] " "" symbol "${line}")
    string(REGEX REPLACE "^[0-9a-f]* [A-Za-z] " "" readable "${readable}")
    # AddressSanitizer gives each exported variable an indicator of its own.
    if(symbol MATCHES "^__odr_asan[._]")
        continue()
    endif()
    if(NOT symbol MATCHES "^_Z")
        list(FIND designed_c_names "${symbol}" at)
        if(at EQUAL -1)
            string(APPEND extra "  ${symbol}\n")
        else()
            list(APPEND seen_c_names "${symbol}")
        endif()
        continue()
    endif()
    # The standard library's templates keep their default visibility under
    # -fvisibility=hidden when instantiated over exported types; a game
    # makes its own copies, so the library keeps them local.
    if(symbol MATCHES "^_Z(T[VISTH]|TT|Z|GVZ)?N?[KVRO]*(St|9__gnu_cxx)" OR symbol MATCHES "^_ZSt")
        string(APPEND standard "  ${readable}\n")
        continue()
    endif()
    list(FIND private_members "${symbol}" at_private)
    if(NOT at_private EQUAL -1)
        string(APPEND private "  ${readable}\n")
        continue()
    endif()
    set(internal_type "")
    foreach(type ${internal_types})
        string(FIND "${readable}" "${type}" at_type)
        if(NOT at_type EQUAL -1)
            set(internal_type ${type})
            break()
        endif()
    endforeach()
    if(internal_type)
        string(APPEND internal "  ${readable}\n")
        continue()
    endif()
    owner_of(owner "${readable}")
    set(designed OFF)
    foreach(candidate ${designed_cpp_owners})
        string(LENGTH "${candidate}::" prefix_length)
        string(SUBSTRING "${owner}" 0 ${prefix_length} prefix)
        if(owner STREQUAL candidate OR prefix STREQUAL "${candidate}::")
            set(designed ON)
            list(APPEND seen_owners ${candidate})
            break()
        endif()
    endforeach()
    if(NOT designed)
        string(APPEND extra "  ${readable}\n")
    endif()
endforeach()

set(missing "")
foreach(name ${designed_c_names} ${designed_cpp_owners})
    list(FIND seen_c_names ${name} at_c)
    list(FIND seen_owners ${name} at_cpp)
    if(at_c EQUAL -1 AND at_cpp EQUAL -1)
        string(APPEND missing "  ${name}\n")
    endif()
endforeach()

set(report "")
if(standard)
    string(APPEND report "exported, but the standard library's:\n${standard}")
endif()
if(private)
    string(APPEND report "exported, but private or protected in its class:\n${private}")
endif()
if(internal)
    string(APPEND report "exported, but taking or giving the library's own types:\n${internal}")
endif()
if(extra)
    string(APPEND report "exported, but not part of the designed interface:\n${extra}")
endif()
if(missing)
    string(APPEND report "part of the designed interface, but not exported:\n${missing}")
endif()
if(report)
    message(FATAL_ERROR "libVelmoraIAP.so (${LIBRARY}):\n${report}")
endif()
list(LENGTH designed_c_names c_count)
list(LENGTH designed_cpp_owners cpp_count)
message(STATUS "libVelmoraIAP.so exports its ${c_count} C names and ${cpp_count} C++ parts, "
    "and nothing else of its own")
