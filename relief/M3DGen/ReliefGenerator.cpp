/*
 * Turns depth samples into a triangulated seabed surface, depth contours and an off-screen
 * picture, at the request of a chart program that signals through shared status bits.
 * HandleLinkRequests takes one request, copies the shared record into params_ and starts one of
 * the three Run methods. These enter the chain BuildSurface, BuildContours, RenderPicture at the
 * earliest stage that has to be redone, falling back to BuildSurface when nothing is kept.
 * runResult_ records how far the chain has come, so later runs can reuse surface_, contours_ and
 * the kept depth limits. The vertical scale has to be set before MakeSurface, and parameter
 * changes have to be classified before the new parameters are read.
 */
#include "relief/M3DGen/ReliefGenerator.h"
#include "relief/M3DGen/ContourLines.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include <vtkActor.h>
#include <vtkActor2D.h>
#include <vtkCamera.h>
#include <vtkCellArray.h>
#include <vtkColorTransferFunction.h>
#include <vtkDataSetReader.h>
#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkIdTypeArray.h>
#include <vtkImageData.h>
#include <vtkLight.h>
#include <vtkPointData.h>
#include <vtkPointSet.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkPolyDataMapper2D.h>
#include <vtkPolyDataWriter.h>
#include <vtkProperty.h>
#include <vtkProperty2D.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>
#include <vtkUnsignedCharArray.h>
#include <vtkWindowToImageFilter.h>

#include "relief/M3DGen/SurfaceTriangulation.h"
#include "relief/common/LegacyVtkCheck.h"
#include "relief/common/ReliefPicture.h"

namespace fs = std::filesystem;

namespace {

// A string shorter than the prefix simply compares unequal, because compare clamps the length to
// what is there.
bool StartsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

void StripCr(std::string& line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
}

// The point count of the depth samples when the file is one we read: the five header lines as the
// chart program writes them, and every count in it one its size can hold. *floats tells whether
// the points are given as floats.
std::optional<long> ClipPointCount(const TCheckedVtkFile& file, bool* floats = nullptr)
{
    // Zero is a valid answer here and differs from nullopt: the header is well formed but
    // announces no samples.
    std::ifstream in(file.ReaderPath(), std::ios::binary);
    std::string lines[5];
    for (auto& line : lines) {
        if (!std::getline(in, line) || line.size() > 256) return std::nullopt;
        // Lets files with CR LF line ends pass the exact comparisons below, which would otherwise
        // fail on the trailing '\r'.
        StripCr(line);
    }
    // The second line, lines[1], is a free title in this format, so its text is not compared.
    if (!StartsWith(lines[0], "# vtk DataFile Version") || lines[2] != "ASCII" || lines[3] != "DATASET POLYDATA")
        return std::nullopt;
    long count = -1;
    char type[16] = {};
    // The width 15 leaves room for the terminator in type[16]; a longer word is cut there and then
    // matches neither type name.
    if (std::sscanf(lines[4].c_str(), "POINTS %ld %15s", &count, type) != 2) return std::nullopt;
    if (std::string_view(type) != "double" && std::string_view(type) != "float") return std::nullopt;
    // The announced count must also agree with the one found when the file was checked, as callers
    // reserve memory and loop by it.
    if (count < 0 || count > kMaxClipPoints || count != file.Facts().points) return std::nullopt;
    if (floats) *floats = std::string_view(type) == "float";
    return count;
}

// Whether a word is a number exactly as VTK's legacy reader takes one (stream extraction: an
// optional minus, digits, a fraction and an exponent), so that the value read here is the one the
// reader would give. Anything else (a plus sign, "nan", hex) is left to the reader itself.
bool PlainNumber(std::string_view word)
{
    // from_chars would accept "nan" and "inf" too, so the first character rules those out, and the
    // character set rules out "-inf". This is only a filter: "1-2" passes it and is caught by the
    // caller, which demands that from_chars use up the whole word.
    if (word.empty() || !(std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-')) return false;
    return word.find_first_not_of("0123456789.eE+-") == std::string_view::npos;
}

// The words of a file, read through a buffer of its own from the current position.
class WordReader {
public:
    // The descriptor stays the caller's: this class reads from it but does not close it.
    explicit WordReader(int fd) : fd_(fd), buffer_(size_t{1} << 20) {}

    // The next whitespace-separated word (valid until the next call); false at the end of the file,
    // on a read error or for a word longer than the buffer.
    bool Next(std::string_view& word)
    {
        for (;;) {
            while (at_ < end_ && Space(buffer_[at_])) ++at_;
            if (at_ < end_) break;
            if (!Fill()) return false;
        }
        // A word may be split by the end of the buffer. If "12" of "12.5" is the last text held,
        // had is 2; Fill moves those bytes to the front and sets at_ to 0, so the scan goes on
        // from stop = 2 with the new bytes behind it.
        size_t stop = at_;
        for (;;) {
            while (stop < end_ && !Space(buffer_[stop])) ++stop;
            if (stop < end_ || eof_) break;
            const size_t had = stop - at_;
            if (!Fill()) {
                // At the end of the file the loop turns once more and leaves through eof_, so a
                // last word without a newline after it is still returned. A read error or a full
                // buffer gives false instead.
                if (!eof_) return false;
            }
            stop = at_ + had;
            if (stop == buffer_.size()) return false;
        }
        word = std::string_view(buffer_.data() + at_, stop - at_);
        at_ = stop;
        return !word.empty();
    }
    // Skips the rest of the current line.
    bool SkipLine()
    {
        for (;;) {
            while (at_ < end_)
                if (buffer_[at_++] == '\n') return true;
            if (!Fill()) return false;
        }
    }

private:
    static bool Space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f'; }
    // Keeps what is left from at_ at the front and reads after it.
    bool Fill()
    {
        if (eof_) return false;
        const size_t left = end_ - at_;
        // The two ranges can overlap, hence memmove. The move also invalidates any word handed out
        // earlier.
        std::memmove(buffer_.data(), buffer_.data() + at_, left);
        at_ = 0;
        end_ = left;
        // Without this a read of zero bytes would follow, and its result of 0 would be taken for
        // the end of the file.
        if (end_ == buffer_.size()) return false;
        ssize_t got = 0;
        do {
            // A signal can interrupt the read before any data came; that is no error, so the read
            // is repeated.
            got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        } while (got < 0 && errno == EINTR);
        if (got < 0) return false;
        if (got == 0) eof_ = true;
        end_ += static_cast<size_t>(got);
        return got > 0;
    }

    int fd_;
    std::vector<char> buffer_;
    // The unread bytes are those from at_ up to, but not including, end_.
    size_t at_ = 0, end_ = 0;
    // Set only by a read that returned 0, which lets Next tell the end of the file from a failure.
    bool eof_ = false;
};

// T sets the rounding: "0.1" read as float is widened to about 0.10000000149, while read as double
// it stays the nearest double to 0.1. The caller picks T from the type named in the header.
template <typename T>
bool ReadSampleWords(WordReader& words, long count, std::vector<double>& xs, std::vector<double>& ys,
                     std::vector<double>& zs)
{
    for (long i = 0; i < count; ++i) {
        double p[3];
        for (double& v : p) {
            std::string_view word;
            T value{};
            if (!words.Next(word) || !PlainNumber(word)) return false;
            const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
            // A value out of range for T, such as "1e999", sets ec, and a word only partly used
            // leaves ptr short of its end. Either one gives up on the fast path for the whole
            // file.
            if (ec != std::errc() || ptr != word.data() + word.size()) return false;
            v = value;
        }
        // A sample goes in or stays out as a whole, so the three vectors keep equal lengths and
        // matching indices.
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
        xs.push_back(p[0]);
        ys.push_back(p[1]);
        zs.push_back(p[2]);
    }
    return true;
}

// The depth samples of a checked "Clip3D.vtk" of `count` points, read straight from the file: the
// chart program writes a million of them as text, which VTK's reader takes far longer over. False
// (and nothing kept) for anything but plain numbers; the reader then reads the file itself.
bool ReadClipSamples(const TCheckedVtkFile& file, long count, bool floats, std::vector<double>& xs,
                     std::vector<double>& ys, std::vector<double>& zs)
{
    const int fd = ::open(file.ReaderPath().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    WordReader words(fd);
    // After the five header lines that ClipPointCount has looked at.
    bool ok = true;
    for (int line = 0; line < 5 && ok; ++line) ok = words.SkipLine();
    if (ok) {
        // The count comes from ClipPointCount and is therefore between 0 and kMaxClipPoints, which
        // bounds the memory taken here.
        xs.reserve(static_cast<size_t>(count));
        ys.reserve(static_cast<size_t>(count));
        zs.reserve(static_cast<size_t>(count));
        // The reader keeps "float" points as floats: so does this.
        ok = floats ? ReadSampleWords<float>(words, count, xs, ys, zs) : ReadSampleWords<double>(words, count, xs, ys, zs);
    }
    ::close(fd);
    // BuildSurface appends the points of VTK's reader to these same vectors, so half a list left
    // behind would give some samples twice.
    if (!ok) {
        xs.clear();
        ys.clear();
        zs.clear();
    }
    return ok;
}

// The points of a relief file that passed its look, read by VTK.
vtkSmartPointer<vtkPointSet> ReadPoints(const TCheckedVtkFile& file)
{
    vtkNew<vtkDataSetReader> reader;
    reader->SetFileName(file.ReaderPath().c_str());
    reader->Update();
    // The smart pointer holds its own reference, so the data outlives the reader, which goes at
    // the end of this function. SafeDownCast gives null for output that is no point set, and that
    // becomes a null result.
    vtkSmartPointer<vtkPointSet> data = vtkPointSet::SafeDownCast(reader->GetOutput());
    reader->CloseVTKFile();
    return data && data->GetPoints() ? data : nullptr;
}

}  // namespace

std::optional<long> CheckClipHeader(const fs::path& path)
{
    const auto file = TCheckedVtkFile::Open(path);
    return file ? ClipPointCount(*file) : std::nullopt;
}

ReliefGenerator::ReliefGenerator(ReliefLink& link, fs::path folder, fs::path colourFolder) : link_(link)
{
    ClipPath = folder / "Clip3D.vtk";
    SurfacePath = folder / "Current3D.vtk";
    ContoursPath = folder / "Contours3D.vtk";
    ColoursPath = folder / "Colors3D.vtk";
    PicturePath = folder / kReliefPictureFile;
    std::error_code ec;
    // The choice is made once, at construction: the file in the working folder wins, and the other
    // folder serves only when it is missing there.
    if (!colourFolder.empty() && !fs::exists(ColoursPath, ec)) ColoursPath = colourFolder / "Colors3D.vtk";

    window_ = vtkSmartPointer<vtkRenderWindow>::New();
    window_->SetOffScreenRendering(1);
    window_->StereoRenderOff();
    window_->SetMultiSamples(0);
    window_->AddRenderer(renderer_);
    // Parallel projection keeps plan distances at one scale whatever the depth, so the relief
    // picture lines up with the area like a map.
    renderer_->GetActiveCamera()->ParallelProjectionOn();
    renderer_->GetActiveCamera()->SetViewUp(0, 1, 0);
    light2_->SetIntensity(0.5);
    renderer_->AddLight(light1_);
    renderer_->AddLight(light2_);

    surfaceMapper_->SetLookupTable(colours_);
    surfaceMapper_->ScalarVisibilityOn();
    // Colours are looked up by the depth stops in colours_ itself rather than by a range set on
    // the mapper, so changing the stops is enough to recolour. The flat map's mapper shares the
    // same function.
    surfaceMapper_->UseLookupTableScalarRangeOn();
    surfaceActor_->SetMapper(surfaceMapper_);
    surfaceActor_->GetProperty()->SetInterpolationToGouraud();
    surfaceActor_->GetProperty()->SetOpacity(0.6);
    contourMapper_->ScalarVisibilityOff();
    contourActor_->SetMapper(contourMapper_);
    contourActor_->GetProperty()->SetLineWidth(1);

    // Both filters share transform_, so one change of scale in SetupFlatScene moves the flat map
    // and its contours together.
    mapTransform_->SetTransform(transform_);
    contourTransform_->SetTransform(transform_);
    mapMapper_->SetLookupTable(colours_);
    mapMapper_->ScalarVisibilityOn();
    mapMapper_->UseLookupTableScalarRangeOn();
    mapActor_->SetMapper(mapMapper_);
    contourMapper2D_->ScalarVisibilityOff();
    contourActor2D_->SetMapper(contourMapper2D_);
    for (vtkActor2D* a : {mapActor_.Get(), contourActor2D_.Get()}) {
        a->SetPosition(0, 0);
        a->SetWidth(1);
        a->SetHeight(1);
    }
    // All four actors stay in the renderer for good; the two scene methods switch between relief
    // and flat map by visibility alone.
    renderer_->AddActor(surfaceActor_);
    renderer_->AddActor(contourActor_);
    renderer_->AddActor2D(mapActor_);
    renderer_->AddActor2D(contourActor2D_);
}

ReliefGenerator::~ReliefGenerator() = default;

bool ReliefGenerator::IsRecordValid()
{
    link_.ReadSharedRecord(12);
    return link_.Record.AreaWidth != 0;
}

bool ReliefGenerator::LoadColorTable()
{
    // If the file can't be opened or read, the schemes loaded earlier stay; once points are there,
    // schemes_ is replaced, even by nothing.
    const auto file = TCheckedVtkFile::Open(ColoursPath);
    if (!file) return false;
    const vtkSmartPointer<vtkPointSet> data = ReadPoints(*file);
    if (!data) return false;
    // Points beyond kSchemePoints are ignored, while a shorter list is passed on as it is for
    // ColourSchemesFromPoints to judge.
    const vtkIdType n = std::min<vtkIdType>(data->GetNumberOfPoints(), kSchemePoints);
    std::vector<std::array<double, 3>> points(static_cast<size_t>(n));
    for (vtkIdType i = 0; i < n; ++i) data->GetPoint(i, points[static_cast<size_t>(i)].data());
    schemes_ = ColourSchemesFromPoints(points);
    return schemes_.has_value();
}

int ReliefGenerator::ReadParameters(int length)
{
    link_.ReadSharedRecord(length);
    return ReliefParametersFromRecord(link_.Record, params_) ? 0 : -1;
}

int ReliefGenerator::ClassifyChange()
{
    // Compares the new record with the parameters of the last run, so it must come before
    // ReadParameters, which overwrites params_.
    link_.ReadSharedRecord(96);
    return ClassifyReliefChange(link_.Record, params_);
}

void ReliefGenerator::SetState(TRunState state)
{
    runState_ = state;
    OnRunStateChanged();
}

bool ReliefGenerator::EndRun()
{
    // Only a run that came through RenderPicture counts as done. For example, a clip file without
    // usable samples leaves rrNothing and ends as rsFailed.
    const bool done = runResult_ == rrPicture;
    SetState(done ? rsDone : rsFailed);
    return done;
}

bool ReliefGenerator::RunFull()
{
    SetState(rsBusy);
    runResult_ = rrNothing;
    BuildSurface();
    if (runResult_ > rrNothing) RenderPicture();
    return EndRun();
}

bool ReliefGenerator::RunContoursAndPicture()
{
    SetState(rsBusy);
    // Contours need a surface; with none kept, BuildSurface makes it and goes on to the contours
    // itself.
    if (runResult_ == rrNothing)
        BuildSurface();
    else
        BuildContours();
    if (runResult_ > rrNothing) RenderPicture();
    return EndRun();
}

bool ReliefGenerator::RunPictureOnly()
{
    SetState(rsBusy);
    // Does just what is lacking: everything from nothing, contours from a bare surface, and
    // neither when contours are already there.
    if (runResult_ == rrNothing)
        BuildSurface();
    else if (runResult_ == rrSurface)
        BuildContours();
    if (runResult_ > rrNothing) RenderPicture();
    return EndRun();
}

void ReliefGenerator::BuildSurface()
{
    // Reset first, so that the early return for an empty sample list reads as a failed run even if
    // an earlier surface is still held.
    runResult_ = rrNothing;
    link_.SetStatC(scClipReading);
    std::vector<double> xs, ys, zs;
    const auto file = TCheckedVtkFile::Open(ClipPath);
    bool floats = false;
    if (const auto count = file ? ClipPointCount(*file, &floats) : std::nullopt; count && *count > 0) {
        // When the fast path succeeds the vectors are already filled and data stays null, which
        // skips the copying below.
        const vtkSmartPointer<vtkPointSet> data =
            ReadClipSamples(*file, *count, floats, xs, ys, zs) ? nullptr : ReadPoints(*file);
        if (data) {
            const vtkIdType n = data->GetNumberOfPoints();
            xs.reserve(static_cast<size_t>(n));
            ys.reserve(static_cast<size_t>(n));
            zs.reserve(static_cast<size_t>(n));
            double p[3];
            for (vtkIdType i = 0; i < n; ++i) {
                data->GetPoint(i, p);
                if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
                xs.push_back(p[0]);
                ys.push_back(p[1]);
                zs.push_back(p[2]);
            }
        }
    }
    link_.ClearStatC(scClipReading);
    sampleCount_ = static_cast<long>(zs.size());
    // Nothing has been changed yet except the sample count, so the limits and the surface of the
    // run before remain.
    if (zs.empty()) return;

    bounds_ = {xs[0], xs[0], ys[0], ys[0], zs[0], zs[0]};
    for (size_t i = 0; i < zs.size(); ++i) {
        bounds_[0] = std::min(bounds_[0], xs[i]);
        bounds_[1] = std::max(bounds_[1], xs[i]);
        bounds_[2] = std::min(bounds_[2], ys[i]);
        bounds_[3] = std::max(bounds_[3], ys[i]);
        bounds_[4] = std::min(bounds_[4], zs[i]);
        bounds_[5] = std::max(bounds_[5], zs[i]);
    }
    // Depths count downwards as negative z, so the largest z is the shallowest: samples from -12
    // to 0 give shallowest_ 0 and deepest_ -12.
    shallowest_ = bounds_[5];
    deepest_ = bounds_[4];
    runLimits_ = ResolveDepthLimits(params_.depthFrom, params_.depthTo, shallowest_, deepest_);
    // Must be known before MakeSurface, which multiplies every height by it.
    verticalScale_ = ReliefVerticalScale(params_.areaWidth, params_.exaggeration, shallowest_, deepest_);

    MakeSurface(xs, ys, zs);
    // The outcome is not looked at: contours and picture are made from the surface in memory and
    // do not need the file.
    WriteSurfaceFile(shaded_, SurfacePath);
    runResult_ = rrSurface;
    BuildContours();
}

void ReliefGenerator::MakeSurface(const std::vector<double>& xs, const std::vector<double>& ys,
                                  const std::vector<double>& zs)
{
    // Sample j of the file becomes point count - 1 - j.
    const size_t n = zs.size();
    // x and y alternate, the layout TriangulatePlan expects; with three samples, sample 0 is
    // stored at position 2.
    std::vector<double> plan(2 * n);
    for (size_t j = 0; j < n; ++j) {
        plan[2 * (n - 1 - j)] = xs[j];
        plan[2 * (n - 1 - j) + 1] = ys[j];
    }
    // The plan positions' Delaunay triangulation. A sample repeating a place is left out of it,
    // and only points that triangles use make the surface (as a cleaned triangulation would).
    const TTriangulation plane = TriangulatePlan(plan);
    plan = {};
    // Maps a plan point to its place in the surface in two passes: corners of triangles are first
    // marked 0, then numbered in order, and -1 stays for points no triangle uses. If triangles use
    // points 0, 2 and 3 of four, index becomes 0, -1, 1, 2. With no triangles at all, used is 0
    // and the surface comes out empty.
    std::vector<vtkIdType> index(n, -1);
    for (int32_t corner : plane.triangles) index[static_cast<size_t>(corner)] = 0;
    vtkIdType used = 0;
    for (vtkIdType& k : index)
        if (k == 0) k = used++;
    // The arrays are filled through their storage: a million samples make millions of values.
    vtkNew<vtkDoubleArray> coordinates;
    coordinates->SetNumberOfComponents(3);
    // WritePointer sizes the array and returns its storage. The pointer holds only while the array
    // is not resized; the normals below read the coordinates through it again.
    double* xyz = coordinates->WritePointer(0, 3 * used);
    vtkNew<vtkPoints> points;
    points->SetData(coordinates);
    vtkNew<vtkFloatArray> depths;
    depths->SetName("Depth");
    float* depth = depths->WritePointer(0, used);
    for (size_t j = 0; j < n; ++j) {
        const vtkIdType at = index[n - 1 - j];
        if (at < 0) continue;
        // With a vertical scale of 10, a depth of -2 lies at -20 and a depth of 0 at 3.
        const double z = zs[j] == 0.0 ? 0.3 * verticalScale_ : zs[j] * verticalScale_;  // the coast stands 0.3 m up
        xyz[3 * at] = xs[j];
        xyz[3 * at + 1] = ys[j];
        xyz[3 * at + 2] = z;
        // The scalar keeps the unscaled depth, 0 for the coast included, because the colour stops
        // are given in true depths and not in stretched heights.
        depth[at] = static_cast<float>(zs[j]);
    }
    vtkNew<vtkIdTypeArray> corners;
    vtkIdType* corner = corners->WritePointer(0, static_cast<vtkIdType>(plane.triangles.size()));
    for (size_t k = 0; k < plane.triangles.size(); ++k) corner[k] = index[static_cast<size_t>(plane.triangles[k])];
    vtkNew<vtkCellArray> triangles;
    // Every three ids in a row form one triangle, so no corner counts are stored between them.
    triangles->SetData(3, corners);
    surface_->Initialize();
    surface_->SetPoints(points);
    surface_->SetPolys(triangles);
    surface_->GetPointData()->SetScalars(depths);
    surface_->Modified();

    // Point normals: the mean of the unit normals of the triangles around each point. Every
    // triangle turns counter-clockwise seen from above, so all face up out of the seabed.
    vtkNew<vtkFloatArray> normals;
    normals->SetName("Normals");
    normals->SetNumberOfComponents(3);
    float* normal = normals->WritePointer(0, 3 * used);
    std::vector<double> sum(3 * static_cast<size_t>(used), 0.0);
    const double* p = xyz;
    for (size_t t = 0; t + 2 < plane.triangles.size(); t += 3) {
        vtkIdType c[3];
        for (size_t k = 0; k < 3; ++k) c[k] = index[static_cast<size_t>(plane.triangles[t + k])];
        const double* a = p + 3 * c[0];
        const double* b = p + 3 * c[1];
        const double* d = p + 3 * c[2];
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
        // The cross product of two sides. For corners (0,0,0), (1,0,0), (0,1,0) it is (0,0,1),
        // pointing up; another corner order would turn it down and light the relief from the wrong
        // side.
        double f[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double length = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
        // Written as a negation so that NaN is skipped along with zero, either of which would
        // spoil the sums of three points.
        if (!(length > 0)) continue;
        // Dividing by the length gives a large triangle no more weight than a small one.
        for (vtkIdType corner : c)
            for (size_t k = 0; k < 3; ++k) sum[3 * static_cast<size_t>(corner) + k] += f[k] / length;
    }
    for (vtkIdType i = 0; i < used; ++i) {
        const double* s3 = &sum[3 * static_cast<size_t>(i)];
        const double length = std::sqrt(s3[0] * s3[0] + s3[1] * s3[1] + s3[2] * s3[2]);
        float* to = normal + 3 * i;
        if (length > 0) {
            for (int k = 0; k < 3; ++k) to[k] = static_cast<float>(s3[k] / length);
        } else {
            // Normals that cancel out, or a point with none added, get a plain upward normal
            // instead of a division by zero.
            to[0] = to[1] = 0;
            to[2] = 1;
        }
    }
    // Points, triangles and depths are shared, not duplicated. The normals are attached to shaded_
    // only, so surface_ stays without them for the contours and the flat map.
    shaded_->ShallowCopy(surface_);
    shaded_->GetPointData()->SetNormals(normals);
    shaded_->Modified();
}

bool ReliefGenerator::WriteSurfaceFile(vtkPolyData* data, const fs::path& path)
{
    // The wait comes before the writing bit is set, so the generator does not announce writing
    // while a reader is still at a surface file.
    link_.WaitWhileStatC(scSurfaceReading, scGeneratorWaiting);
    link_.SetStatC(scSurfaceWriting);
    const fs::path temp = TemporaryFileFor(path);
    vtkNew<vtkPolyDataWriter> writer;
    writer->SetFileTypeToBinary();
    writer->SetFileName(temp.c_str());
    writer->SetInputData(data);
    bool ok = writer->Write() == 1;
    std::error_code ec;
    // Only a completely written file takes the final name; until then a reader finds the earlier
    // one.
    if (ok) fs::rename(temp, path, ec);
    if (!ok || ec) fs::remove(temp, ec);
    link_.ClearStatC(scSurfaceWriting);
    return ok && !ec;
}

void ReliefGenerator::BuildContours()
{
    runResult_ = rrSurface;
    // An empty list is what tells both scene methods to hide the contours, so an interval of 0 or
    // less draws none.
    levels_.clear();
    if (params_.contourInterval > 0) {
        // Worked out from the kept extreme depths and the current parameters, so a new depth range
        // or interval needs no second reading of the samples.
        const TDepthLimits limits = ResolveDepthLimits(params_.depthFrom, params_.depthTo, shallowest_, deepest_);
        levels_ = ContourLevels(limits.from, limits.to, params_.contourInterval);
        contours_->ShallowCopy(ContourLines(surface_, levels_));
        // Written also without levels, so the viewer drops the contours of an earlier area.
        WriteSurfaceFile(contours_, ContoursPath);
    }
    // Reached without any levels too: having no contours to draw is a finished stage, not a failed
    // one.
    runResult_ = rrContours;
}

void ReliefGenerator::BuildColorFunction()
{
    const TDepthLimits limits = ResolveDepthLimits(params_.depthFrom, params_.depthTo, shallowest_, deepest_);
    // Stops of the scheme or depth range used before would otherwise stay and mix with the new
    // ones.
    colours_->RemoveAllPoints();
    if (!schemes_) return;
    for (const TColourStop& stop :
         GeneratorColourStops((*schemes_)[static_cast<size_t>(params_.colourScheme)], limits.from, limits.to))
        colours_->AddRGBPoint(stop.depth, stop.colour.r, stop.colour.g, stop.colour.b);
}

void ReliefGenerator::SetupReliefScene()
{
    contourActor2D_->VisibilityOff();
    const TReliefColour& c = PaletteColour(params_.paletteGroup, params_.contourColour);
    if (!levels_.empty()) {
        contourMapper_->SetInputData(contours_);
        contourActor_->GetProperty()->SetColor(c.r, c.g, c.b);
        // Lifts the lines by half a depth unit at the current scale, 5 for a scale of 10, so that
        // the surface they lie in does not hide them.
        contourActor_->SetPosition(0, 0, 0.5 * verticalScale_);
        contourActor_->VisibilityOn();
    } else {
        contourActor_->VisibilityOff();
    }
    surfaceMapper_->SetInputData(shaded_);
    const double w = params_.areaWidth, h = params_.areaHeight;
    vtkCamera* camera = renderer_->GetActiveCamera();
    // The camera looks straight down on the middle of the area. The parallel scale is half the
    // visible height, so an area 200 high gets 100 and fills the picture from top to bottom.
    camera->SetPosition(w / 2, h / 2, h);
    camera->SetFocalPoint(w / 2, h / 2, 0);
    camera->SetViewUp(0, 1, 0);
    camera->SetParallelScale(h / 2);
    // The stronger light shines from the upper left corner of the area and the half-strength one
    // from the lower right, which keeps slopes facing away from the first from going black.
    light1_->SetFocalPoint(w / 2, h / 2, 0);
    light1_->SetPosition(0, h, w);
    light2_->SetFocalPoint(w / 2, h / 2, 0);
    light2_->SetPosition(w, 0, w);
    surfaceActor_->VisibilityOn();
    mapActor_->VisibilityOff();
    // Comes last because the range is computed from the camera and the actors visible at this
    // point.
    renderer_->ResetCameraClippingRange();
}

void ReliefGenerator::SetupFlatScene()
{
    // Stands in for a zero size so that the scale below does not divide by it.
    const double w = params_.areaWidth != 0 ? params_.areaWidth : 1, h = params_.areaHeight != 0 ? params_.areaHeight : 1;
    transform_->Identity();
    // Turns area units into pixels: 1000 pixels for a width of 500 give a factor of 2, so x = 250
    // lands on pixel 500. The z factor 0 flattens the surface.
    transform_->Scale(params_.pictureWidth / w, params_.pictureHeight / h, 0);
    contourActor_->VisibilityOff();
    const TReliefColour& c = PaletteColour(params_.paletteGroup, params_.contourColour);
    if (!levels_.empty()) {
        contourTransform_->SetInputData(contours_);
        contourMapper2D_->SetInputConnection(contourTransform_->GetOutputPort());
        contourActor2D_->GetProperty()->SetColor(c.r, c.g, c.b);
        contourActor2D_->VisibilityOn();
    } else {
        contourActor2D_->VisibilityOff();
    }
    mapTransform_->SetInputData(surface_);
    mapMapper_->SetInputConnection(mapTransform_->GetOutputPort());
    mapActor_->VisibilityOn();
    surfaceActor_->VisibilityOff();
}

void ReliefGenerator::RenderScene()
{
    window_->SetSize(params_.pictureWidth, params_.pictureHeight);
    const TReliefColour& back = PaletteColour(params_.paletteGroup, kPaletteBackground);
    renderer_->SetBackground(back.r, back.g, back.b);
    // Rebuilt for each picture, since the scheme or depth range may have changed without a new
    // surface.
    BuildColorFunction();
    if (params_.pictureKind == 1)
        SetupReliefScene();
    else
        SetupFlatScene();
    window_->Render();

}

void ReliefGenerator::PrepareRenderer()
{
    if (!schemes_) return;
    // The trial pictures overwrite params_, which is put back whole at the end, picture size
    // included.
    const TReliefParameters kept = params_;
    // At the size of the pictures to come: the driver makes its buffers for the size once.
    if (params_.pictureWidth <= 0 || params_.pictureHeight <= 0) params_.pictureWidth = params_.pictureHeight = 16;
    params_.areaWidth = params_.areaHeight = 100;
    params_.depthFrom = params_.depthTo = 0;
    params_.contourInterval = 1;
    params_.colourScheme = params_.contourColour = params_.paletteGroup = 0;
    // These match the trial samples below, which lie between -1 and -3. They are set by hand
    // because MakeSurface is called directly, passing by BuildSurface with its files and status
    // bits.
    shallowest_ = -1;
    deepest_ = -3;
    verticalScale_ = 1;
    MakeSurface({0, 100, 0, 100}, {0, 0, 100, 100}, {-1, -2, -2, -3});
    // The level crosses the middle of the slope, so the contour actors have lines to draw as well.
    levels_ = {-2};
    contours_->ShallowCopy(ContourLines(surface_, levels_));
    // Each kind uses its own actors and mappers, so both have to be drawn once.
    for (int kind : {1, 0}) {
        params_.pictureKind = kind;
        RenderScene();
    }
    // What follows brings back the state before any run, so the first request finds rrNothing and
    // builds from the samples.
    params_ = kept;
    levels_.clear();
    surface_->Initialize();
    shaded_->Initialize();
    shallowest_ = deepest_ = 0;
    verticalScale_ = 1;
    runResult_ = rrNothing;
}

void ReliefGenerator::RenderPicture()
{
    // Drops a finished picture back one stage: until the new one is through, only surface and
    // contours count as kept.
    runResult_ = rrContours;
    const int w = params_.pictureWidth, h = params_.pictureHeight;
    RenderScene();
    vtkNew<vtkWindowToImageFilter> grab;
    grab->SetInput(window_);
    grab->SetInputBufferTypeToRGB();
    grab->ReadFrontBufferOff();
    // RenderScene has just drawn the window, and the back buffer is read as it stands; a second
    // rendering would only cost time.
    grab->ShouldRerenderOff();
    grab->Update();
    vtkImageData* image = grab->GetOutput();
    int dims[3] = {0, 0, 0};
    image->GetDimensions(dims);
    auto* pixels = vtkUnsignedCharArray::SafeDownCast(image->GetPointData()->GetScalars());
    // The encoder is told w by h with three bytes a pixel, so a window that did not take the
    // requested size must not reach it.
    if (pixels && dims[0] == w && dims[1] == h && pixels->GetNumberOfComponents() == 3)
        WriteFileAtomically(PicturePath, EncodeReliefDib(w, h, pixels->GetPointer(0)));
    // The run counts as done without a picture file: the chart program then finds none.
    runResult_ = rrPicture;
}

bool ReliefGenerator::HandleLinkRequests()
{
    for (;;) {
        // Clears the failure of the last pass or tick, so that the state again speaks for the
        // request now handled.
        if (runState_ == rsFailed) SetState(rsIdle);
        if (link_.TestAndClearStatA(saQuitGenerator)) return false;
        // The samples are being replaced. The request bits are left set, so the request waits for
        // a later tick.
        if (link_.TestStatC(scClipWriting)) return true;
        bool ran = false;
        if (link_.TestStatA(saRegenerate)) {
            // The last picture's bit goes before the request: the chart program, which reads the
            // request first, never takes a picture of the area before as one of the new area.
            link_.ClearStatB(sbSurfaceReady | sbPictureReady);
            // A full run covers the two smaller requests as well. The bits are cleared before the
            // record is read, so a request arriving afterwards sets its bit anew and is not lost.
            link_.ClearStatA(saRegenerate | saParameters | saRedraw);
            ReadParameters(96);
            RunFull();
            // Passed only with the contours built, thus not when the samples gave no surface.
            if (runResult_ > rrSurface) link_.SetStatB(sbSurfaceReady);
            ran = true;
        } else if (link_.TestAndClearStatA(saParameters)) {
            link_.ClearStatA(saRedraw);
            link_.ClearStatB(sbSurfaceReady | sbPictureReady);
            // Decides how much to redo: 2 rebuilds from the samples, 1 starts at the contours,
            // anything else needs only a new picture.
            const int change = ClassifyChange();
            ReadParameters(96);
            if (change == 2) {
                RunFull();
                if (runResult_ > rrSurface) link_.SetStatB(sbSurfaceReady);
            } else if (change == 1) {
                RunContoursAndPicture();
                if (runResult_ > rrContours) link_.SetStatB(sbContoursReady);
            } else {
                // The kept contours still hold for the new parameters, so they are announced
                // before the drawing starts.
                link_.SetStatB(sbContoursReady);
                RunPictureOnly();
            }
            ran = true;
        } else if (link_.TestAndClearStatA(saRedraw)) {
            link_.SetStatB(sbRedrawDone);
            link_.ClearStatB(sbSurfaceReady | sbPictureReady);
            ReadParameters(96);
            RunPictureOnly();
            ran = true;
        }
        if (!ran) return true;
        if (runResult_ == rrPicture) link_.SetStatB(sbPictureReady);
        // After a failure the loop looks for other requests at once. The failed one is not
        // repeated, because its bit is already cleared; with nothing else waiting, the next pass
        // returns through !ran.
        if (runState_ != rsFailed) return true;
    }
}
