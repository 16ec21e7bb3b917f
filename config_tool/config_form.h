// The set-up program's form: six questions on the console (or their answers from a script),
// the node's configuration file written after the last answer, and the ending.
#pragma once

#include <string>

// The answers, each kept exactly as typed (in UTF-8, from the form as from a script).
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

// "tolvex" + the node answer + ".cfg", in the current directory.
std::string ConfigFileName(const std::string& node);
// The configuration file that the answers make: five lines, each ended with CR LF.
std::string ComposeConfigFile(const ConfigAnswersFields& answers);

// The whole program: the form (or, when standard input is a script, a transcript of its
// answers), the file, and the ending. Returns when the file is written; ends the program with
// InputEndedCode when the input ends first, and with the error number when the file cannot be
// written.
void RunConfigForm();
