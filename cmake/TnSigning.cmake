# Who signs the program, its language libraries and its setups (with the uninstaller inside),
# and whose signature the program requires on an installer its live update downloads: one
# publisher per build, its names written here once.
#
#   a release       TN_SIGN_KEY and TN_SIGN_CERTS (from the environment or the cache) name
#                   the signing key (PEM, unencrypted) and its certificate chain (PEM, the
#                   signer's certificate first); the publisher's names are read from that
#                   certificate, so the program requires the names that sign it.
#   the test build  TN_TEST_PUBLISHER=ON (build/win of the Makefile, which `make test` and
#                   `make demo` use): signed by the test publisher of the build's own test
#                   PKI, which only the test prefixes trust. Never ship it.
#   otherwise       nothing is signed (said once, here); the program requires
#                   TN_PUBLISHER_COMMON_NAME and TN_PUBLISHER_ORGANIZATION.
#
# Every Windows build makes the test PKI (scripts/make-test-pki.sh, into <build>/pki): the
# tests sign their samples with it whatever signs the product.
set(TN_SIGN_KEY "$ENV{TN_SIGN_KEY}" CACHE FILEPATH "Release signing key (PEM)")
set(TN_SIGN_CERTS "$ENV{TN_SIGN_CERTS}" CACHE FILEPATH "Release signing certificate chain (PEM, signer first)")
option(TN_TEST_PUBLISHER "Sign with, and require, the build's own test publisher (the test build)" OFF)
set(TN_PUBLISHER_COMMON_NAME "Vantrel" CACHE STRING "The publisher's common name, when no certificate gives it")
set(TN_PUBLISHER_ORGANIZATION "Vantrel" CACHE STRING "The publisher's organisation, when no certificate gives it")

set(TN_TEST_PUBLISHER_COMMON_NAME "Tessaro Test Publisher")
set(TN_TEST_PUBLISHER_ORGANIZATION "Tessaro Test")
set(TN_TEST_PKI_DIR ${CMAKE_BINARY_DIR}/pki)

if(TN_SIGN_KEY OR TN_SIGN_CERTS)
  if(TN_TEST_PUBLISHER)
    message(FATAL_ERROR "TN_TEST_PUBLISHER signs with the test publisher; a release (TN_SIGN_KEY, TN_SIGN_CERTS) "
                        "is configured in a build folder of its own")
  endif()
  foreach(file TN_SIGN_KEY TN_SIGN_CERTS)
    if(NOT EXISTS "${${file}}")
      message(FATAL_ERROR "${file} names \"${${file}}\", which does not exist (both are needed to sign)")
    endif()
  endforeach()
  find_program(TN_OPENSSL openssl REQUIRED)
  # The signer's names, from the first certificate of the chain.
  execute_process(COMMAND ${TN_OPENSSL} x509 -in ${TN_SIGN_CERTS} -noout -subject -nameopt utf8,sep_multiline,sname
                  OUTPUT_VARIABLE subject RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    message(FATAL_ERROR "TN_SIGN_CERTS: ${TN_SIGN_CERTS} holds no PEM certificate")
  endif()
  string(REGEX MATCH "\n +CN=([^\n]*)" found "${subject}")
  set(cn "${CMAKE_MATCH_1}")
  string(REGEX MATCH "\n +O=([^\n]*)" found "${subject}")
  set(org "${CMAKE_MATCH_1}")
  if(cn STREQUAL "" OR org STREQUAL "")
    message(FATAL_ERROR "TN_SIGN_CERTS: the first certificate names no CN and O:\n${subject}")
  endif()
  set(TN_PUBLISHER_CN "${cn}")
  set(TN_PUBLISHER_ORG "${org}")
  set(TN_SIGNING_KEY ${TN_SIGN_KEY})
  set(TN_SIGNING_CERTS ${TN_SIGN_CERTS})
  set(how "signed with ${TN_SIGN_CERTS}")
elseif(TN_TEST_PUBLISHER)
  set(TN_PUBLISHER_CN "${TN_TEST_PUBLISHER_COMMON_NAME}")
  set(TN_PUBLISHER_ORG "${TN_TEST_PUBLISHER_ORGANIZATION}")
  set(TN_SIGNING_KEY ${TN_TEST_PKI_DIR}/publisher.key)
  set(TN_SIGNING_CERTS ${TN_TEST_PKI_DIR}/publisher-chain.pem)
  set(how "the test build: signed by the test publisher of ${TN_TEST_PKI_DIR}, trusted only in the test prefixes")
else()
  set(TN_PUBLISHER_CN "${TN_PUBLISHER_COMMON_NAME}")
  set(TN_PUBLISHER_ORG "${TN_PUBLISHER_ORGANIZATION}")
  set(TN_SIGNING_KEY "")
  set(TN_SIGNING_CERTS "")
  set(how "no signing certificate configured (TN_SIGN_KEY, TN_SIGN_CERTS): built unsigned")
endif()
foreach(name "${TN_PUBLISHER_CN}" "${TN_PUBLISHER_ORG}")
  if(name MATCHES "[\"\\\\]" OR name STREQUAL "")
    message(FATAL_ERROR "The publisher's names may not be empty nor hold \" or \\: \"${name}\"")
  endif()
endforeach()
if(WIN32)
  message(STATUS "Signing: ${how}; updates must be signed by \"${TN_PUBLISHER_CN}\" (\"${TN_PUBLISHER_ORG}\")")
endif()

# The program requires the publisher's names: defined for the one file that holds them.
set_source_files_properties(${CMAKE_SOURCE_DIR}/logic/update/Publisher.cpp PROPERTIES COMPILE_DEFINITIONS
                            "TN_PUBLISHER_COMMON_NAME=L\"${TN_PUBLISHER_CN}\";TN_PUBLISHER_ORGANIZATION=L\"${TN_PUBLISHER_ORG}\"")

if(NOT WIN32)
  return()
endif()

find_program(TN_OPENSSL openssl REQUIRED)
find_program(TN_OSSLSIGNCODE osslsigncode REQUIRED)
set(TN_SIGN_SCRIPT ${CMAKE_SOURCE_DIR}/scripts/sign-file.sh)

# The test PKI.
set(TN_TEST_SIGNERS publisher expired serverauth noeku other untrusted)
set(TN_TEST_PKI_FILES ${TN_TEST_PKI_DIR}/root.cer ${TN_TEST_PKI_DIR}/publisher-leaf.pem)
foreach(signer ${TN_TEST_SIGNERS})
  list(APPEND TN_TEST_PKI_FILES ${TN_TEST_PKI_DIR}/${signer}.key ${TN_TEST_PKI_DIR}/${signer}-chain.pem)
endforeach()
add_custom_command(OUTPUT ${TN_TEST_PKI_FILES}
                   COMMAND ${CMAKE_SOURCE_DIR}/scripts/make-test-pki.sh ${TN_TEST_PKI_DIR}
                           "${TN_TEST_PUBLISHER_COMMON_NAME}" "${TN_TEST_PUBLISHER_ORGANIZATION}"
                   DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make-test-pki.sh
                   COMMENT "Making the test PKI" VERBATIM)
add_custom_target(tn_test_pki DEPENDS ${TN_TEST_PKI_FILES})

# The command that signs a file in place as the product is signed (empty when unsigned),
# and what it needs built first.
if(TN_SIGNING_KEY)
  set(TN_SIGN_COMMAND ${TN_SIGN_SCRIPT} ${TN_SIGNING_KEY} ${TN_SIGNING_CERTS})
else()
  set(TN_SIGN_COMMAND "")
endif()

# tn_sign_target(TARGET): signs the target's file after each link, as the product is signed.
function(tn_sign_target target)
  if(NOT TN_SIGN_COMMAND)
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD COMMAND ${TN_SIGN_COMMAND} $<TARGET_FILE:${target}> VERBATIM)
  # What copies the file (the installer's stripped program) knows that it is signed.
  set_target_properties(${target} PROPERTIES TN_SIGNED ON)
  if(TN_TEST_PUBLISHER)
    add_dependencies(${target} tn_test_pki)
  endif()
endfunction()
