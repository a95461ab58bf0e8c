# A cross build's tests talk to the loopback server running natively on the
# build machine: build it with the build machine's own compiler, and start it
# around the tests together with the Wine fixture. The test program learns
# where the server writes its ports from SKINHELPER_TEST_SERVER_PORTS.
if(NOT CMAKE_CROSSCOMPILING OR NOT CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()
find_program(SKINHELPER_HOST_CXX NAMES g++ c++ clang++)
if(NOT SKINHELPER_HOST_CXX)
  message(WARNING "No compiler for the build machine: the HTTP tests under Wine will be skipped")
  return()
endif()

set(server_dir ${CMAKE_CURRENT_LIST_DIR})
set(support_dir ${PROJECT_SOURCE_DIR}/tests/support)
set(host_dir ${CMAKE_BINARY_DIR}/host)
set(host_server ${host_dir}/skinhelper-testserver)
set(server_sources ${server_dir}/Main.cpp ${support_dir}/FaultServer.cpp ${support_dir}/FaultControl.cpp)
add_custom_command(OUTPUT ${host_server}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${host_dir}
                   COMMAND ${SKINHELPER_HOST_CXX} -std=c++17 -O1 -Wall -Wextra -I${PROJECT_SOURCE_DIR}/tests
                           -DSKINHELPER_TEST_TLS ${server_sources} -o ${host_server} -pthread -lssl -lcrypto
                   DEPENDS ${server_sources} ${support_dir}/FaultServer.h
                   COMMENT "Building the loopback server for the build machine" VERBATIM)
add_custom_target(host_testserver ALL DEPENDS ${host_server})

set(state ${CMAKE_BINARY_DIR}/testserver)
# With TLS: the test certificates go to ${state}/tls (ca.pem is the authority to trust).
add_test(NAME testserver.start COMMAND sh ${server_dir}/fixture.sh start ${host_server} ${state}
                                       ${support_dir}/make-test-certs.sh)
add_test(NAME testserver.stop COMMAND sh ${server_dir}/fixture.sh stop ${host_server} ${state})
set_tests_properties(testserver.start PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(testserver.stop PROPERTIES FIXTURES_CLEANUP wine)
target_compile_definitions(unit_tests PRIVATE SKINHELPER_TEST_SERVER_PORTS="${state}/ports")
