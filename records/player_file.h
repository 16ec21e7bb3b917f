// The player file shared by all nodes: admission of the caller and the storing of scores.
#pragma once

void AdmitPlayer();
void StoreScore();
