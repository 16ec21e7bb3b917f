// The settings file's lines: the web page's setting among comments, sections, blanks, quotes
// and lines the door does not know, and the league's section left alone.
#include "door/startup/door_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace {

// One row of the table test: Text is a whole settings file, and Unknown holds the lines expected
// to be reported, in file order. WebPage is optional so that "no page named" differs from an empty
// path.
struct SettingsCase {
  const char* Name;
  std::string Text;
  std::optional<std::string> WebPage;
  std::vector<std::string> Unknown;
};

// Works on text in memory, so no settings file is needed here.
TEST(DoorSettings, TakesTheWebPageAndNamesTheLinesItDoesNotKnow) {
  // In the league row, web_page and board under [League] are neither taken nor reported, and
  // [tolvex] ends that stretch, so "hue = 2" is reported again. "[league" without its bracket
  // changes nothing, and a.html still counts.
  const SettingsCase cases[] = {
      {"the setting alone", "web_page=/var/www/keno.html\n", "/var/www/keno.html", {}},
      {"blanks, CR LF and a section",
       "[tolvex]\r\n  Web_Page =  C:\\WWW\\KENO.HTM  \r\n\r\n",
       "C:\\WWW\\KENO.HTM",
       {}},
      {"comments", "; web_page = no\n# web_page = no\nweb_page = yes.html\n", "yes.html", {}},
      {"quotes around a path with blanks",
       "web_page = \"/srv/my site/keno.html\"\n",
       "/srv/my site/keno.html",
       {}},
      {"a byte-order mark", "\xEF\xBB\xBFweb_page = a.html\n", "a.html", {}},
      {"the last one counts", "web_page = a.html\nweb_page = b.html\n", "b.html", {}},
      {"an empty value names no page", "web_page =\n", std::nullopt, {"web_page ="}},
      {"unknown lines", "colour = blue\nweb_page\n", std::nullopt, {"colour = blue", "web_page"}},
      {"nothing", "", std::nullopt, {}},
      {"the league's section is left to the league",
       "web_page = board.html\n[League]\nboard = 3\nweb_page = league.html\n[tolvex]\nhue = 2\n",
       "board.html",
       {"hue = 2"}},
      {"a web_page line in the league's section alone names no page",
       "[league]\nweb_page = league.html\nboard = 3\n",
       std::nullopt,
       {}},
      {"a section line without its bracket is no league section",
       "[league\nweb_page = a.html\n",
       "a.html",
       {}},
  };
  for (const SettingsCase& c : cases) {
    const DoorSettingsFields settings = ParseDoorSettings(c.Text);
    EXPECT_EQ(settings.WebPagePath, c.WebPage) << c.Name;
    EXPECT_EQ(settings.UnknownKeys, c.Unknown) << c.Name;
  }
}

TEST(DoorSettings, NoFileIsNoSettingsAndAFileIsFoundInAnyLetterCase) {
  ScratchDir dir;
  // This read must come before WriteFile, while the scratch directory is still empty.
  DoorSettingsFields none = ReadDoorSettings();
  EXPECT_FALSE(none.FoundPath);
  EXPECT_FALSE(none.WebPagePath);
  // A missing file is a normal state, told by the empty FoundPath and not by an error number.
  EXPECT_EQ(none.Error, 0);

  dir.WriteFile("TOLVEX.INI", "web_page = keno.html\n");
  DoorSettingsFields found = ReadDoorSettings();
  // The path comes back in the letter case found on disk.
  EXPECT_EQ(found.FoundPath, "TOLVEX.INI");
  EXPECT_EQ(found.WebPagePath, "keno.html");
}

}  // namespace
