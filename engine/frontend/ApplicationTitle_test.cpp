/*
 * Runs ApplicationTitle over a table of paths, part of it chosen by platform because folder
 * separators and case rules differ.
 */
#include "ApplicationTitle.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace corvalen {
namespace {

TEST(GoCommand, ApplicationTitleIsTheFileNameCutAtItsFirstFullStop) {
  // The folder goes before the cut, so the stop in /opt/v1.0 does not count; .hidden has nothing
  // before its stop and gives an empty title.
  const std::pair<std::string, std::string> cases[] = {
      {"TOOL.EXE", "Tool"},
      {"corvalen", "corvalen"},
      {"/usr/bin/corvalen", "corvalen"},
      {"/opt/CORVALEN", "Corvalen"},
      {"/opt/My.Tool.exe", "My"},
      {"/opt/v1.0/SQL.bin", "Sql"},
      {"/home/a/.hidden", ""},
      {"/x/Q.EXE", "Q"},
#ifdef _WIN32
      {"C:\\TOOLS\\TOOL.EXE", "Tool"},
      {"C:TOOL.EXE", "Tool"},
#else
      {"/x/A\\B.EXE", "A\\b"},
      {"/x/\xC3\x89T\xC3\x89.EXE", "\xC3\x89t\xC3\xA9"},  // UTF-8 letters change case too
      {"/x/A\xFF\xC3.EXE", "A\xFF\xC3"},                  // bytes that are not UTF-8 stay
#endif
  };
  for (const auto& [path, title] : cases) EXPECT_EQ(ApplicationTitle(path), title) << path;
}

}  // namespace
}  // namespace corvalen
