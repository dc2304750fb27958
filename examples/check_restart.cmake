# Two runs of the demo with a store state file and a save: the first pays for
# gems whose answer never comes and is killed while the owned list that shows
# them is being delivered; the second starts from both files, recovers those
# gems on start, buys new ones under a new id, and grants nothing twice.
#   cmake -DPROGRAM=<sandbox_game> -DWORK_DIR=<dir> [-DEMULATOR=a|b] -P check_restart.cmake
# A cross build passes its emulator as EMULATOR, '|' between its words.
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(common --quiet-log --state ${WORK_DIR}/store.state --save ${WORK_DIR}/game.save
    --patience-ms 300 --vm-option -Dvelmora.sandbox.answerDelayMs=5)

execute_process(COMMAND ${emulator} ${PROGRAM} ${common} --script startPayment:unanswered
        --crash-at in-owned-answer:2
    RESULT_VARIABLE status OUTPUT_VARIABLE first ERROR_VARIABLE err TIMEOUT 60)
if(NOT first MATCHES "crash point in-owned-answer: SIGKILL" OR first MATCHES "granted gems_100")
    message(FATAL_ERROR "the first run was to pay and die before granting (${status}):\n${first}${err}")
endif()

execute_process(COMMAND ${emulator} ${PROGRAM} ${common}
    RESULT_VARIABLE status OUTPUT_VARIABLE second ERROR_VARIABLE err TIMEOUT 60)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the second run failed (${status}):\n${second}${err}")
endif()
string(REGEX MATCH "recovered gems_100 from the owned list: purchase (SBX-[0-9]+)" recovered
    "${second}")
set(recoveredId "${CMAKE_MATCH_1}")
string(REGEX MATCH "granted gems_100 for purchase (SBX-[0-9]+)" bought "${second}")
set(boughtId "${CMAKE_MATCH_1}")
if(NOT second MATCHES "save [^\n]*: gems 0, 1 purchase id"
        OR NOT recovered OR NOT bought OR recoveredId STREQUAL boughtId
        OR second MATCHES "recovered vip_monthly|duplicate answer"
        OR NOT second MATCHES "gems: 200, purchases granted: ")
    message(FATAL_ERROR "the restart did not recover the unanswered purchase exactly once:\n${second}")
endif()
message(STATUS "recovered ${recoveredId} on restart, then bought ${boughtId}")
