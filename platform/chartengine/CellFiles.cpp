// Cell and update files from outside.
#include "platform/chartengine/CellFiles.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Identifies an S-57 cell or update file and copies it into place as a whole. ReadCellFileIdentity
// lets GDAL open the file and turns its DSID feature into a name, an edition and an update number.
// CheckUpdateIdentity first tests the file name, then compares it and the wanted cell and edition
// with that identity. CopyFileWhole is independent of both and works through a temporary file that
// only a last rename turns into the target. Failures come back as false with a reason, which the
// caller may decline by passing a null string pointer.
std::string Upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

// A whole decimal number 0..999 from a DSID text field ("1", " 2").
bool SmallNumber(const char* text, int32_t* value)
{
    if (!text)
        return false;
    while (*text == ' ')
        ++text;
    const char* end = text + std::strlen(text);
    while (end > text && end[-1] == ' ')
        --end;
    int32_t v = 0;
    // The digits must run right up to the trimmed end, so "12" gives 12 while "1A", "1 2" and an
    // empty text fail. A minus sign parses, which is why v is also tested for being negative.
    const auto [ptr, ec] = std::from_chars(text, end, v);
    if (ec != std::errc() || ptr != end || ptr == text || v < 0 || v > 999)
        return false;
    *value = v;
    return true;
}

// Closes a descriptor once, on every path.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool Close()
    {
        // The member is cleared before the close, so the destructor cannot close the same number
        // again, which may by then belong to another file. An Fd that holds nothing counts as
        // closed.
        const int f = fd;
        fd = -1;
        return f < 0 || ::close(f) == 0;
    }
};

}  // namespace

int32_t UpdateNumberOfFile(const std::filesystem::path& file)
{
    const std::string ext = file.extension().string();
    // The extension includes its dot, so ".012" has size 4 and gives 12. ".000" passes the digit
    // test as well and yields 0, the same answer as for no update file.
    if (ext.size() != 4 || ext[0] != '.')
        return 0;
    int32_t n = 0;
    for (int i = 1; i < 4; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(ext[i])))
            return 0;
        n = n * 10 + (ext[i] - '0');
    }
    return n;
}

std::string CellNameOfFile(const std::filesystem::path& file) { return Upper(file.stem().string()); }

bool ReadCellFileIdentity(const std::filesystem::path& file, CellFileIdentity* identity, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!identity)
        return fail("no place for the identity");
    GDALAllRegister();
    const char* drivers[] = {"S57", nullptr};
    // Only the DSID record is wanted: no updates applied (an update file has none of its own to
    // apply), no geometry assembled.
    const char* options[] = {"UPDATES=IGNORE", "RETURN_PRIMITIVES=OFF", "RETURN_LINKAGES=OFF", nullptr};
    // GDAL would print its own messages for a file that is not S-57; here the caller gets the
    // reason instead. The push needs its pop on every path, so nothing may return between the two.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    std::unique_ptr<GDALDataset> ds(GDALDataset::Open(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers,
                                                      options, nullptr));
    CPLPopErrorHandler();
    if (!ds)
        return fail("not an S-57 file");
    OGRLayer* dsid = ds->GetLayerByName("DSID");
    if (!dsid)
        return fail("no data set identification");
    dsid->ResetReading();
    // GetNextFeature hands over ownership, hence the unique_ptr. It is declared after ds and so
    // destroyed first, while the data set and its layer still exist.
    std::unique_ptr<OGRFeature> f(dsid->GetNextFeature());
    if (!f)
        return fail("no data set identification");
    const int nameField = f->GetFieldIndex("DSID_DSNM");
    const int editionField = f->GetFieldIndex("DSID_EDTN");
    const int updateField = f->GetFieldIndex("DSID_UPDN");
    if (nameField < 0 || editionField < 0 || updateField < 0)
        return fail("incomplete data set identification");
    std::string name = f->GetFieldAsString(nameField);
    // DSNM may carry the file's extension: "AB123456.001" becomes "AB123456", so a cell and its
    // updates get the same name.
    const size_t dot = name.find('.');
    if (dot != std::string::npos)
        name.resize(dot);
    if (name.empty() || name.size() > 64)
        return fail("no data set name");
    CellFileIdentity id;
    id.name = Upper(name);
    // Edition 0 is refused, but update 0 is accepted below, since a base cell has it. The caller's
    // identity is written only once all three values have passed.
    if (!SmallNumber(f->GetFieldAsString(editionField), &id.edition) || id.edition == 0)
        return fail("unusable edition number");
    if (!SmallNumber(f->GetFieldAsString(updateField), &id.update))
        return fail("unusable update number");
    *identity = id;
    return true;
}

bool CheckUpdateIdentity(const std::filesystem::path& file, const std::string& cell, int32_t edition,
                         std::string* reason)
{
    auto refuse = [&](const std::string& why) {
        if (reason)
            *reason = why;
        return false;
    };
    // The tests on the name come first because they need no file access; GDAL opens the file only
    // when the name already fits.
    const int32_t number = UpdateNumberOfFile(file);
    if (number == 0)
        return refuse("not an update file name");
    if (CellNameOfFile(file) != Upper(cell))
        return refuse("the file name is not the cell's");
    CellFileIdentity id;
    std::string why;
    if (!ReadCellFileIdentity(file, &id, &why))
        return refuse(why);
    if (id.name != Upper(cell))
        return refuse("it updates the cell " + id.name);
    if (id.edition != edition)
        return refuse("it updates edition " + std::to_string(id.edition) + ", the cell is edition " +
                      std::to_string(edition));
    // The extension and UPDN must tell the same number: a file renamed from .003 to .004 still
    // says 3 inside and is refused.
    if (id.update != number)
        return refuse("it says it is update " + std::to_string(id.update));
    return true;
}

std::filesystem::path TemporaryCopyName(const std::filesystem::path& to)
{
    // Hidden, and ending in neither a cell's nor an update's extension.
    return to.parent_path() / ("." + to.filename().string() + ".partial");
}

bool CopyFileWhole(const std::filesystem::path& from, const std::filesystem::path& to, std::string* error,
                   const std::function<bool(uint64_t written)>& keepGoing)
{
    const std::filesystem::path temp = TemporaryCopyName(to);
    // Every failure removes the temporary file, with an error code of its own so that a failed
    // removal neither throws nor replaces the reason. The message is built before the call, so
    // errno is read before the removal can change it.
    auto fail = [&](const std::string& why) {
        std::error_code ec;
        std::filesystem::remove(temp, ec);
        if (error)
            *error = why;
        return false;
    };
    Fd in{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0)
        return fail("cannot read " + from.string() + ": " + std::strerror(errno));
    Fd out{::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
    if (out.fd < 0)
        return fail("cannot write in " + to.parent_path().string() + ": " + std::strerror(errno));
    std::vector<char> buffer(1 << 16);
    uint64_t written = 0;
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail("cannot read " + from.string() + ": " + std::strerror(errno));
        if (n == 0)
            break;
        // write may take less than it was offered: of 65536 bytes it may take 40000, and the next
        // pass then offers the remaining 25536 from that offset.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.fd, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return fail("cannot write " + to.string() + ": " + std::strerror(errno));
            done += w;
        }
        written += static_cast<uint64_t>(n);
        if (keepGoing && !keepGoing(written))
            return fail("the copy of " + from.filename().string() + " was stopped");
    }
    // The data must be on disk before the rename gives it the final name. The result of the close
    // counts too, because some file systems report a failed write only then.
    if (::fsync(out.fd) != 0 || !out.Close())
        return fail("cannot write " + to.string() + ": " + std::strerror(errno));
    std::error_code ec;
    // Both names are in one folder and so on one file system, where rename replaces an existing
    // target in a single step.
    std::filesystem::rename(temp, to, ec);
    if (ec)
        return fail("cannot put " + to.filename().string() + " in place: " + ec.message());
    return true;
}
