// The caller's keys from the line: the bytes the serial driver received, with the escape
// sequences of the caller's terminal filtered out. The filter keeps its place in a sequence
// from one byte to the next, so a sequence split across reads is still dropped whole.
#pragma once

// The caller's next key from the line, when one waits: escape sequences from the caller's
// terminal are skipped whole, DEL is Backspace and the character 0 is dropped.
bool TakeLineKey(char& key);
// The filter outside any sequence, as at the start of a visit.
void ResetLineKeys();
