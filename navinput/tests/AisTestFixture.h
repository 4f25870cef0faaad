// A chart program that has processed its first fix at 50 N 2 E with own MMSI 211000000, an empty
// target table and no GPS talker; the AIS range takes every position.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/OwnShipPosition.h"
#include "core/SetupImage.h"
#include "core/StartupState.h"
#include "navinput/AisDecode.h"
#include "core/ProgramClock.h"
#include "navinput/NavInputHooks.h"
#include "navinput/ComPorts.h"
#include "navinput/NavRecord.h"
#include "navinput/NmeaParser.h"
#include "navinput/TargetTable.h"
#include "navinput/TargetUpdate.h"
#include "navinput/tests/NavStartState.h"

class TargetFixture : public ::testing::Test {
protected:
    static constexpr uint32_t kOwnMmsi = 211000000;

    // Sets the program-wide variables that the decoder and the target table work on, so that each
    // test starts from the same state in whatever order the tests run.
    void SetUp() override {
        // Local time becomes UTC, so results don't depend on the machine's time zone; tzset makes
        // the C library take up the change.
        setenv("TZ", "UTC", 1);
        tzset();
        for (auto& slot : TargetTable) {
            slot = TTargetRecord{};
        }
        ResetTargetSlots();
        NavRecord = TNavRecord{};
        AisDecodeBuffer = TAisDecodeBuffer{};
        SelectedTarget = -1;
        TargetUpdateIndex = -1;
        ArpaSourceState = 0;
        ArpaSourcePort1 = -1;
        ArpaSourcePort2 = -1;
        SetupImage.Params.Mmsi = static_cast<int32_t>(kOwnMmsi);
        SetupImage.Params.AisRange = 9999;
        SetupImage.Params.AisMessages = 0;
        TargetsEnabled = 1;
        ReplaySlave = 0;
        // The clock stands still until a test sets it, so stored times can be compared exactly.
        NowSeconds = 1700000000;
        // Longitude comes first. The default PositionReport has the same coordinates.
        OwnShipPos = {deg2nrm(2.0), deg2nrm(50.0)};
        RadarAntennaPos = OwnShipPos;
        PositionSourcePort = -1;
        HdtSeen = 0;
        OwnHeading = 0.0f;
        TheNavInputHooks = NavInputHooks{};
        ResetAisFragments();
    }
    void TearDown() override {
        TheNavInputHooks = NavInputHooks{};
        RestoreNavStartState();
    }

    // The decoder takes the payload from the global buffer, not as an argument, so it is copied
    // there first; a payload longer than the buffer would be cut.
    static int Decode(const std::string& payload, int mode = kAisModeVdm, char channel = 'A') {
        std::snprintf(AisPayload, sizeof AisPayload, "%s", payload.c_str());
        return DecodeAisMessage(mode, channel, 0);
    }

    // The slot in use with this target number, or null.
    static TTargetRecord* Slot(int32_t number) {
        // The result points into the table itself: it stays valid after further reports and shows
        // their changes.
        for (int i = 0; i < kTargetSlotCount; ++i) {
            if (TargetTable[i].TargetId == number) {
                return &TargetTable[i];
            }
        }
        return nullptr;
    }

    static int SlotsInUse() {
        int n = 0;
        for (int i = 0; i < kTargetSlotCount; ++i) {
            n += TargetTable[i].TargetId != -1;
        }
        return n;
    }
};
