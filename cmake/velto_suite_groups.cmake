# velto_write_suite_group(<target> <suite files...>): writes
# groups/<target>.cpp, one file that compiles several suites and whose main()
# runs the suite its first argument names (CTest passes it).
#
# The one rule it sets: a suite's file compiles inside a namespace of its
# own. The group file reads as
#
#     #include <every header any of its suites includes>
#     namespace suite_<folders>_<name> {
#     #include "<source dir>/tests/<folders>/tst_<name>.cpp"
#     }
#     ...
#
# so that two suites' file-local helpers never meet. From that follows what a
# suite's file may do:
# - Include at the top, with plain #include lines: they are read here, at
#   configure time, and put before the namespaces. A header that only a macro
#   or a condition includes would first be read inside a suite's namespace.
# - Q_DECLARE_METATYPE is defined away: it may stand only at global scope,
#   and Qt 6 knows a type's meta-type without it. A suite must not depend on
#   what the macro does.
# - Nothing reopened from outside: `namespace velto { ... }` or
#   `namespace QTest { ... }` in a suite's file opens suite_<...>::velto, not
#   velto. Specialisations and helpers meant for every suite go into a header
#   under tests/support/ (or beside the folder's suites).
# - QTEST_MAIN's main() becomes suite_<...>::main, which the group's main()
#   calls: one QTEST_MAIN (or QTEST_GUILESS_MAIN) per file, as usual.
# - A header beside the suites (send_fixture.h, seeded_shell.h, ...) is read
#   once for the whole group at global scope: its helpers are shared by every
#   suite of the folder, so they are inline and have names specific to them.
# Where files compile together without namespaces, names must be unique:
# tests/support/ and every layer of app/ compile in unity batches
# (velto_compile_together), so a helper in an anonymous namespace of one .cpp
# file meets those of the other files of its batch. Give it a name of its own
# (`deliverMouseEvent`, not `deliver`).
# A developer's tree builds one executable per suite and so does not check the
# rules for suites; the test command's trees (-DVELTO_SUITE_GROUPS=ON) do.
# The layers' batches (VELTO_UNITY) hold in every tree.
function(velto_write_suite_group target)
  set(includes "")
  set(bodies "")
  set(table "")
  # The includes are read here, at configure time: a suite that gains one
  # must write the file again, or the header would first be read inside the
  # suite's namespace.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARGN})
  foreach(src IN LISTS ARGN)
    get_filename_component(dir ${src} DIRECTORY)
    file(STRINGS ${src} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "[<\"][^>\"]*[>\"]" header "${line}")
      if(header MATCHES "\\.moc\"$")
        continue()
      endif()
      if(header MATCHES "^\"(.*)\"$")
        if(EXISTS ${dir}/${CMAKE_MATCH_1})
          set(header "\"${dir}/${CMAKE_MATCH_1}\"")
        endif()
      endif()
      list(FIND includes "${header}" seen)
      if(seen EQUAL -1)
        list(APPEND includes "${header}")
      endif()
    endforeach()
    velto_suite_name(${src})
    string(MAKE_C_IDENTIFIER ${test_name} id)
    string(APPEND bodies "namespace suite_${id} {\n#include \"${src}\"\n}\n")
    string(APPEND table "        {\"${test_name}\", &suite_${id}::main},\n")
  endforeach()
  set(text "// Generated from tests/CMakeLists.txt: several suites in one file.\n")
  foreach(header IN LISTS includes)
    string(APPEND text "#include ${header}\n")
  endforeach()
  string(APPEND text [=[
#include <cstdio>
#include <cstring>

// Qt 6 knows a type's meta-type without the declaration, which may stand
// only at global scope; here every suite stands in a namespace of its own.
#undef Q_DECLARE_METATYPE
#define Q_DECLARE_METATYPE(...)

]=])
  string(APPEND text "${bodies}")
  string(APPEND text "
int main(int argc, char** argv)
{
    struct Suite {
        const char* name;
        int (*run)(int, char**);
    };
    static const Suite suites[] = {
${table}    };
    for (const Suite& s : suites) {
        if (argc > 1 && std::strcmp(argv[1], s.name) == 0) {
            argv[1] = argv[0];
            return s.run(argc - 1, argv + 1);
        }
    }
    std::fprintf(stderr, \"usage: %s <suite> [test functions...]; the suites:\\n\", argv[0]);
    for (const Suite& s : suites)
        std::fprintf(stderr, \"  %s\\n\", s.name);
    return 2;
}
")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/groups/${target}.cpp)
  file(WRITE ${file}.new "${text}")
  configure_file(${file}.new ${file} COPYONLY)
endfunction()
