# Writes OUT, a header defining SKINHELPER_COMMIT as the source tree's commit
# ("unknown" outside a git checkout). Run at every build; the header changes,
# and its users are rebuilt, only when the commit does. No date or time goes
# in: two builds of one commit must be the same bytes.
execute_process(COMMAND git rev-parse --short=12 HEAD WORKING_DIRECTORY ${SOURCE_DIR}
                OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
if(failed OR commit STREQUAL "")
  set(commit unknown)
endif()
file(WRITE ${OUT}.new "#define SKINHELPER_COMMIT \"${commit}\"\n")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
