// The high-score screen and the two bulletins.
#pragma once

void ShowHighScores();
void WriteBulletins();
