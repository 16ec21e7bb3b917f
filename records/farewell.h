// The farewell screen at the normal end of a visit.
#pragma once

void ShowFarewell();
