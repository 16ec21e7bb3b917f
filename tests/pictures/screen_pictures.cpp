// The README's pictures, taken from real runs of both programs: callers play whole games on the
// door in a terminal of its own (the first of them a month back, so that a champion is
// crowned), and the sysop's terminal, read back into the 80x25 screen model, is written as an
// SVG picture at the moments the README shows: the board at the menu, a turn's draw, the high
// scores, and tolvset's form. scripts/pictures.sh builds and runs it.
//
//   screen_pictures OUTPUT_DIRECTORY
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "tests/support/pty_session.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/screen_svg.h"

namespace {

const std::string Door = TOLVEX_BINARY;
const std::string Harness = DOOR_HARNESS_BINARY;
const std::string Tolvset = TOLVSET_BINARY;

// Thrown when a screen the run waits for does not come: the picture would be wrong.
struct MissedScreen {
  std::string What;
  std::string Screen;
};

void Expect(PtySession& session, std::string_view text) {
  if (!session.WaitForText(text)) throw MissedScreen{std::string(text), session.Terminal().Dump()};
}

void ExpectThat(PtySession& session, const std::function<bool(const TerminalReader&)>& condition,
                const std::string& what) {
  if (!session.WaitUntil(condition)) throw MissedScreen{what, session.Terminal().Dump()};
}

void Save(const PtySession& session, const std::filesystem::path& file, const std::string& title) {
  if (ReplaceFile(file.string(), ScreenAsSvg(session.Terminal().Screen(), title)) != 0)
    throw MissedScreen{"writing " + file.string(), ""};
  std::cout << "wrote " << file.string() << "\n";
}

void WriteCaller(const ScratchDir& node, const std::string& first, const std::string& last) {
  node.WriteFile("dorinfo1.def",
                 ScratchDir::DosLines({"TOLVEX BBS", "SAM", "SYSOP", "COM0", "0 BAUD,N,8,1", "0",
                                       first, last, "SPRINGFIELD", "1", "100", "60"}));
}

// Where the pictures are taken during a caller's visit.
struct Moments {
  std::optional<std::filesystem::path> Board;   // the board at the main menu
  std::optional<std::filesystem::path> Draw;    // the board after the first turn's draw
  std::optional<std::filesystem::path> Scores;  // the high-score page after the game
};

// One visit at the local console: a whole game of ten turns, seeded by the caller's number so
// that every caller picks differently, the make-up day declined, the high scores looked at.
void PlayVisit(const std::string& program, const std::vector<std::string>& arguments,
               const ScratchDir& node, int caller, const Moments& moments) {
  PtySession door(program, arguments, node.Path());
  Expect(door, "(S)tart Game");
  if (moments.Board) Save(door, *moments.Board, "The board at the main menu");
  door.Send("s");
  Expect(door, "Choose 20 numbers");
  for (int turn = 1; turn <= 10; ++turn) {
    // The first turn picks ten numbers, spread over the board; the others two.
    const int picks = turn == 1 ? 10 : 2;
    for (int pick = 0; pick < picks; ++pick)
      door.Send(std::to_string(1 + (caller * 7 + turn * 3 + pick * 17) % 80) + "\r");
    door.Send("s");
    const std::string used = std::to_string(turn) + " ";
    const char* prompt = turn < 10 ? "ready for Next turn." : "Press Enter to Continue...";
    ExpectThat(
        door,
        [&](const TerminalReader& terminal) {
          return terminal.ShowsAt(73, 7, used) && terminal.Find(prompt);
        },
        "the draw of turn " + std::to_string(turn));
    if (turn == 1 && moments.Draw) Save(door, *moments.Draw, "A turn's draw");
    door.Send("\r");
  }
  Expect(door, "Day or Quit? [M/Q]:");
  door.Send("q");
  Expect(door, "Would you like to see the High Scores? [Y/N]");
  door.Send(moments.Scores ? "y" : "n");
  if (moments.Scores) {
    // The page's prompt is drawn after the standings.
    Expect(door, "(C)ontinue  or  (A)bort");
    Save(door, *moments.Scores, "The high scores");
    door.Send("a");
  }
  if (!door.WaitForEnd()) throw MissedScreen{"the end of the visit", door.Terminal().Dump()};
}

void TakeFormPicture(const ScratchDir& node, const std::filesystem::path& file) {
  PtySession form(Tolvset, {}, node.Path());
  // The first question, with the list of BBS types, half answered; no file is written.
  Expect(form, "Select your BBS userfile type from the list below: ");
  form.Send("1");
  Expect(form, "Select your BBS userfile type from the list below: 1");
  Save(form, file, "tolvset's form");
  form.SendSignal(SIGTERM);
  form.WaitForEnd();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: screen_pictures OUTPUT_DIRECTORY\n";
    return 2;
  }
  const std::filesystem::path output = std::filesystem::absolute(argv[1]);
  std::filesystem::create_directories(output);
  try {
    ScratchDir node;
    node.WriteFile("tolvex1.cfg", ScratchDir::DosLines({"COM1", "NO", "1 dorinfo1.def",
                                                        "tolvex.ans", "tolvex.asc"}));
    // Last month's games, on the door with its clock moved back, crown a champion.
    WriteCaller(node, "ADA", "LOVELACE");
    PlayVisit(Harness, {"--clock-offset=-2764800", "1"}, node, 0, {});
    const char* callers[][2] = {
        {"GRACE", "HOPPER"}, {"ALAN", "KAY"}, {"KEN", "THOMPSON"}, {"BARBARA", "LISKOV"}};
    for (int i = 0; i < 4; ++i) {
      WriteCaller(node, callers[i][0], callers[i][1]);
      PlayVisit(Door, {"1"}, node, i + 1, {});
    }
    WriteCaller(node, "JANE", "DOE");
    PlayVisit(Door, {"1"}, node, 5,
              {output / "board.svg", output / "draw.svg", output / "high-scores.svg"});
    TakeFormPicture(node, output / "tolvset.svg");
  } catch (const MissedScreen& missed) {
    std::cerr << "screen_pictures: no " << missed.What << "\n" << missed.Screen;
    return 1;
  }
  return 0;
}
