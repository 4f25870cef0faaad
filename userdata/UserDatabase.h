// The user database's keyed-file library and the AIS vessel file. The object files of the data
// folders join here when their editors are built.
#pragma once

// Starts the keyed-file library once and opens the AIS vessel file of the replay folder:
// - missing: created empty; a failed create is fatal ("ais5 Create", the library's code);
// - keys laid out otherwise: rebuilt from its records, then opened;
// - damaged, not a vessel file, or of another record layout: renamed aside ("aisinfo.db.bad",
//   "aisinfo.db.2.bad", ...; never deleted nor overwritten) and created anew, with a warning
//   ("ais5 Renew"); fatal only when it cannot be renamed ("ais5 ReOpen") or created ("ais5 Create");
// - held by another program: a warning ("ais5 ReOpen", 13) and the program goes on without it.
// Returns whether the file is open. A library that does not start is fatal ("cTree").
bool OpenAisVesselFile();

// Closes every file of the library (shutdown).
void CloseUserDatabase();
