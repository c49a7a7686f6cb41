# Writes OUTPUT, a source file that defines kolvane::kBuildCommit: what `git describe` says of
# SOURCE_DIR, else the commit `git archive` wrote into cmake/commit.txt (a source tarball), else
# "unknown". OUTPUT is rewritten only when the text changes, so a build without a new commit
# compiles nothing again.
set(commit "")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS ${SOURCE_DIR}/.git)
  execute_process(
    COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} describe --always --dirty --abbrev=12
    OUTPUT_VARIABLE commit
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET)
endif()
if(commit STREQUAL "")
  file(READ ${SOURCE_DIR}/cmake/commit.txt archived)
  string(STRIP "${archived}" archived)
  # Outside an archive the file holds git's placeholder itself.
  if(NOT archived MATCHES "^\\$Format" AND NOT archived STREQUAL "")
    set(commit ${archived})
  else()
    set(commit unknown)
  endif()
endif()
set(text "#include \"build_commit.h\"\n\nnamespace kolvane {\nconst char* const kBuildCommit = \"${commit}\";\n}\n")
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
