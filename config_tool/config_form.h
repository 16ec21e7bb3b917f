// The set-up program's form: six questions on the console (or their answers from a script),
// the node's configuration file written after the last answer, and the ending.
#pragma once

#include <string>

// The answers, each kept as typed (in UTF-8, from the form as from a script), but for a port
// typed as its name, COM1 to COM4, which is kept as its number.
struct ConfigAnswersFields {
  std::string BbsType;
  std::string Node;
  std::string Directory;  // of the BBS's drop file
  std::string Port;
  std::string LockedRate;
  std::string AnsiBulletin;
  std::string AsciiBulletin;
};

// The exit code when the input ended before the last answer: nothing was written.
inline constexpr int InputEndedCode = 1;
// The exit code when a script's answer was longer than a line holds: nothing was written.
inline constexpr int AnswerTooLongCode = 2;
// The exit code when a script's answer is one the door would refuse (a node outside 1 to 9, a
// BBS type outside 1 to 8, a port other than 1 to 4, a locked rate that is no number): nothing
// was written.
inline constexpr int AnswerRefusedCode = 2;

// "tolvex" + the node answer + ".cfg", in the current directory.
std::string ConfigFileName(const std::string& node);
// The configuration file that the answers make: five lines, each ended with CR LF.
std::string ComposeConfigFile(const ConfigAnswersFields& answers);

// The whole program: the form (or, when standard input is a script, a transcript of its
// answers), the file, and the ending. The form asks again for an answer that the door would
// refuse. Returns when the file is written; ends the program with InputEndedCode when the input
// ends first, with AnswerRefusedCode when a script's answer is refused, and with the error
// number when the file cannot be written.
void RunConfigForm();
