// The user database's keyed-file library and the AIS vessel file. The object files of the data
// folders join here when their editors are built.
#pragma once

// Starts the keyed-file library once and opens the AIS vessel file of the replay folder, creating it
// empty when it is missing. A library error is a fatal message of the file's step ("ais5 ReOpen",
// "ais5 Create"). Returns whether the file is open.
bool OpenAisVesselFile();

// Closes every file of the library (shutdown).
void CloseUserDatabase();
