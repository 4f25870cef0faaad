// Store operations on the user's objects: new ids, point records, the own track recorded point by
// point, the current-track ring and target trails saved as tracks, and deleting an object with its
// points and notes. All on the GUI thread, on the files the user database holds open.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/ScreenPoint.h"
#include "platform/geodesy/cmgbase.h"
#include "userdata/UserRecords.h"

// One record buffer per file, shared by all writers, and the object last picked or saved for the
// query dialog.
extern TObjectIdRecord ObjectRecordBuffer;
extern TObjectPointRecord PointRecordBuffer;
extern TObjectInfoRecord InfoRecordBuffer;
extern TObjectIdRecord PickedObjectRecord;

// Id ranges of NewObjectId.
enum TObjectIdRange : int {
    irOwnTrack = 1,     // from 1001
    irRoute = 2,        // from 1
    irLine = 3,         // from 10001: lines, areas, circles and rounded rectangles
    irTargetTrack = 4,  // from 9001
    irSymbol = 5,       // from 20001
    irImported = 9,     // from 100001 + r, steps of 1 + r (r random 0..99 per step)
};

// A free object id of the range: no object of any type, no point and no note carries it, and it is
// never the temporary route's 0xFFFF. 0 for an unknown range or when the range is used up.
int32_t NewObjectId(int range);

// Stores PointRecordBuffer: 0 when a point with its object id and sequence existed and was
// rewritten, 1 when it was added. A point of the temporary route (0xFFFF) is never stored (2).
uint8_t WritePointRecord();

// Adds an object record. While the add meets another object of the type at the same anchor, the
// record steps aside by 1 unit of longitude and tries again (at most `attempts` times). The
// library's result; the record keeps the position it was stored at.
int AddObjectRecord(TObjectIdRecord& record, int attempts = 100);
// Reads the object with key (type, id); nullopt when none.
std::optional<TObjectIdRecord> ReadObjectRecord(uint16_t type, int32_t id);
// Rewrites the object that the last read made current.
int RewriteObjectRecord(const TObjectIdRecord& record);

// Deletes the object record (when its type matches) and every point and note of the id. The result
// of the last delete goes to CtreeLastError.
void DeleteObject(uint16_t type, int32_t id);

// The note (info record) of (id, sequence), read by its length; nullopt when there is none.
std::optional<std::string> ReadObjectNote(int32_t id, uint16_t sequence);
bool HasObjectNote(int32_t id, uint16_t sequence);

// --- the own track recorded into the database -----------------------------------------------------

extern int32_t RecordingTrackId;    // 0 = not recording
extern int32_t RecordedPointCount;  // points written for the recording
extern int32_t RecordingSequence;   // sequence number of the next point
extern uint8_t TrackSegmentBreak;   // the recorder closes the ring as a stored track at its next point

// What the own ship's recorder knows at one fix.
struct TTrackFix {
    GeoPoint Position;        // map units
    uint32_t Time = 0;
    double SogKnots = 0.0;
    double CogDegrees = 0.0;
    double WaterTempC = 0.0;
    double DepthMetres = 0.0;
};

// Begins recording the own track as a new TRACK at `position`. False (RecordingTrackId 0) when the
// object cannot be stored. The stored record is copied into PickedObjectRecord, for the query dialog
// that lets the user name the track.
bool StartTrackRecording(GeoPoint position, uint32_t now);
// Writes one point of the recording (sequence RecordingSequence, then incremented) and counts it.
// A break before any point ends the recording. Nothing while no recording runs.
void RecordTrackPoint(const TTrackFix& fix);
// Closes the recording: end position, time, colour, length (TrackOdometer, 0.1 Nm) and point count
// go into its object. In every case the current-track ring is emptied, TrackSegmentBreak set, the
// odometer and the count zeroed, and the recording ends.
void StopTrackRecording(GeoPoint position, uint32_t now);

// Fills PointRecordBuffer from ring entry `ringIndex` with `sequence` and writes it.
void StoreRingPoint(int ringIndex, int32_t objectId, uint16_t sequence);

// Stores the current-track ring, oldest point first, as a new TRACK and empties the ring. A failed
// add keeps the ring (for a later attempt) and leaves no points behind. True when stored (the record
// then is in PickedObjectRecord).
bool SaveCurrentTrack(uint32_t now);

// Stores a target's trail (at least 5 points) as a TRACK of the target-trail range and restarts the
// trail from its last point. Nothing is kept of a failed save: no object without its points.
bool SaveTargetTrack(int targetIndex, uint32_t now);

// The track dialog's "Save all": the trail of every target in use is saved, and the target freed.
void SaveAllTargetTracks(uint32_t now);
