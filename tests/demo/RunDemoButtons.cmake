# Runs the demo headless with the button taps of INPUT and checks what its script printed:
# the buttons acted, in order, and crate 9, dropped again after it had come to rest, fell
# and landed once more.
#   cmake -DMOX=... -DINPUT=... -DDOCUMENTS=... -DGAME=... -P RunDemoButtons.cmake
# DOCUMENTS is this test's own folder in the build tree, emptied so every run starts as
# the first.
file(REMOVE_RECURSE "${DOCUMENTS}")
file(MAKE_DIRECTORY "${DOCUMENTS}")
execute_process(
    COMMAND "${MOX}" --headless --input "${INPUT}" --documents "${DOCUMENTS}" "${GAME}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE printed
    ERROR_VARIABLE errors)
message("${printed}${errors}")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "mox ended with ${status}")
endif()
set(from 0)
foreach(expected
        "demo: loaded"
        "demo: crate 9 landed on crate 1"
        "demo: DROP pressed, crate 9 dropped again (1)"
        "demo: crate 9 landed on crate 1"
        "demo: FOG pressed, fog off")
    string(SUBSTRING "${printed}" ${from} -1 rest)
    string(FIND "${rest}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "missing, or out of order: \"${expected}\"")
    endif()
    math(EXPR from "${from} + ${at}")
endforeach()
# Each landing once: a crate resting on another has not landed again.
string(REGEX MATCHALL "crate 9 landed on crate 1" landings "${printed}")
list(LENGTH landings landingCount)
if(NOT landingCount EQUAL 2)
    message(FATAL_ERROR "crate 9 landed ${landingCount} times, not twice")
endif()
if(printed MATCHES "MoxLua-ERROR")
    message(FATAL_ERROR "the script raised an error")
endif()
