// A disk that fails to read some folders, for the tests of this program: while a FailingDiskReads
// lives, reading the entries of a folder whose name starts with "disk-error" fails with an I/O
// error, as a damaged disk or a lost network share gives it. Outside that span the folders read as
// usual, so a test's own clean-up can remove them.
#pragma once

class FailingDiskReads {
public:
    FailingDiskReads();
    ~FailingDiskReads();
    FailingDiskReads(const FailingDiskReads&) = delete;
    FailingDiskReads& operator=(const FailingDiskReads&) = delete;
};
