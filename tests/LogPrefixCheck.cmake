cmake_minimum_required(VERSION 3.25)

# Fails when a log line names another function than the one it is written in.
# Log lines start with "Class::Method: " (the name usually filled into a "%s"),
# and a helper split out of a method easily keeps its caller's name. Every
# quoted "Name::Name" inside a function defined at the start of a line counts;
# a helper that logs on behalf of its caller takes the caller's name as an
# argument, so the caller's name is written where it is true. Names kept in
# constants outside any function are not looked at.
#
# The exceptions are texts the system writes as they stand although our code
# splits the method that writes them (or, for a few, names a class of another
# spelling); each is "file|function it is in|name it writes".
set(exceptions
  "common/Xml2Document.cpp|Xml2Document::Load|Xml2Document::LoadFile"
  "common/Xml2Document.cpp|Xml2Document::Load|Xml2Document::LoadString"
  "common/Xml2Image.cpp|Xml2Document::ToImage|XmlDocument::ToImage"
  "common/Xml2Schema.cpp|Xml2Schema::GetSchemaLocation|Xml2Schema::HasSchema"
  "harness/actions/ActionCheckSecurity.cpp|ActionCheckSecurity::DoSecurityWork|ActionCheckSecurity::DoWork"
  "harness/actions/ActionRunScenario.cpp|ActionRunScenario::FinishRun|ActionRunScenario::LaunchNextScript"
  "controller/Controller.cpp|Controller::ResolveTarget|Controller::Transition"
  "controller/Controller.cpp|Controller::HandleLostConnection|Controller::OnResponseData")
set(folders common platform sysdesc harness controller standalone server)
set(name "~?[A-Za-z_][A-Za-z0-9_]*")
# Lines at the start that begin no function: ends of blocks, declarations and
# macros such as the toolkit's event tables.
set(other "}|namespace|class|struct|enum|union|using|typedef|template|extern|static_assert|[A-Za-z_]+\\(")

set(offenders)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
  foreach(file IN LISTS sources)
    file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
    # Only the lines that start or end a definition, and those that quote a
    # qualified name.
    file(STRINGS "${file}" lines REGEX "^[^ \t#/]|\"${name}::")
    set(function "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^[^ \t#/]")
        # A definition's first line: its name is the one before the first
        # parenthesis, after a return type or at the start.
        set(function "")
        if(line MATCHES "^(${other})")
        elseif(line MATCHES "^[^(=\"]*[^A-Za-z0-9_:~(](${name}(::${name})*)[ \t]*\\(")
          set(function "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^(${name}(::${name})+)[ \t]*\\(")
          set(function "${CMAKE_MATCH_1}")
        endif()
        continue()
      endif()
      if(NOT function)
        continue()
      endif()
      # What follows "//" outside a text is a comment.
      string(REGEX REPLACE "^([^\"]*(\"[^\"]*\"[^\"]*)*)//.*$" "\\1" code "${line}")
      string(REGEX MATCHALL "\"${name}(::${name})+" quoted "${code}")
      foreach(match IN LISTS quoted)
        string(SUBSTRING "${match}" 1 -1 written)
        if(written STREQUAL function OR "${relative}|${function}|${written}" IN_LIST exceptions)
          continue()
        endif()
        list(APPEND offenders "${relative}: \"${written}\" in ${function}")
      endforeach()
    endforeach()
  endforeach()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/SourceCheckReport.cmake)
report_offenders("${offenders}" "log lines that name another function than their own"
  "every log line names the function it is written in")
