// Adding chart cells and updates from a folder.
#include "chart/ChartCellImport.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "platform/chartengine/CellFiles.h"

namespace {

// The state the plan expects of one cell at the point it has reached: edition, last update and
// path of the base file. It starts from the database and moves on with each file that would change
// the cell, so a later file is judged against what the earlier ones will leave.
struct TKnownCell {
    int32_t edition = 0;
    int32_t lastUpdate = 0;
    std::filesystem::path base;
};

bool IsChartFileName(const std::filesystem::path& p)
{
    const std::string ext = p.extension().string();
    return ext == ".000" || UpdateNumberOfFile(p) > 0;
}

}  // namespace

std::vector<TCellImportItem> PlanCellImport(const std::vector<CellSummary>& cells,
                                            const std::filesystem::path& databaseFolder,
                                            const std::filesystem::path& source)
{
    std::map<std::string, TKnownCell> known;
    // Keyed through CellNameOfFile, as the source files are below, so both sides are compared in
    // the same form.
    for (const CellSummary& c : cells) known[CellNameOfFile(c.name)] = {c.edition, c.update, c.path};

    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // A source folder that cannot be opened gives an empty plan and no error. Sub-folders are not
    // entered.
    for (const auto& e : std::filesystem::directory_iterator(source, ec))
        if (e.is_regular_file(ec) && IsChartFileName(e.path())) files.push_back(e.path());
    // Base cells first, then each cell's updates in their order.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        const int32_t ua = UpdateNumberOfFile(a), ub = UpdateNumberOfFile(b);
        // A.001, B.000, A.002 and A.000 sort to A.000, B.000, A.001, A.002. The sequence check
        // below needs this order: an update met before its base or its predecessor would be
        // refused.
        if ((ua == 0) != (ub == 0)) return ua == 0;
        const std::string ca = CellNameOfFile(a), cb = CellNameOfFile(b);
        return ca != cb ? ca < cb : ua < ub;
    });

    std::vector<TCellImportItem> plan;
    std::set<std::string> newBases;
    for (const auto& file : files) {
        TCellImportItem item;
        item.source = file;
        item.cell = CellNameOfFile(file);
        item.update = UpdateNumberOfFile(file);
        // Records the file as refused but does not leave the loop, so each use is followed by
        // continue.
        auto refuse = [&](std::string why) {
            item.action = TCellImportAction::Refused;
            item.reason = std::move(why);
            plan.push_back(item);
        };
        if (item.update == 0) {
            CellFileIdentity id;
            std::string why;
            if (!ReadCellFileIdentity(file, &id, &why)) { refuse(why); continue; }
            if (id.name != item.cell) { refuse("the file name is not the cell's (" + id.name + ")"); continue; }
            if (id.update != 0) { refuse("it is an update, not a base cell"); continue; }
            item.edition = id.edition;
            auto it = known.find(item.cell);
            if (it == known.end()) {
                item.action = TCellImportAction::Add;
                item.target = databaseFolder / (item.cell + ".000");
            } else if (id.edition > it->second.edition) {
                item.action = TCellImportAction::Replace;
                // The new edition overwrites the base where it lies, which need not be directly in
                // databaseFolder.
                item.target = it->second.base;
            } else if (id.edition == it->second.edition) {
                // The known state stays as it is, so this cell's updates are measured against the
                // last one already applied.
                item.action = TCellImportAction::AlreadyThere;
                plan.push_back(item);
                continue;
            } else {
                refuse("edition " + std::to_string(id.edition) + " is older than the chart's edition " +
                       std::to_string(it->second.edition));
                continue;
            }
            // The updates that follow belong to this edition and start again at 1.
            known[item.cell] = {id.edition, 0, item.target};
            newBases.insert(item.cell);
            plan.push_back(item);
            continue;
        }
        auto it = known.find(item.cell);
        if (it == known.end()) { refuse("there is no cell " + item.cell); continue; }
        // A reference, so that raising lastUpdate below is seen by the cell's next file.
        TKnownCell& cell = it->second;
        item.edition = cell.edition;
        std::string why;
        if (!CheckUpdateIdentity(file, item.cell, cell.edition, &why)) { refuse(why); continue; }
        // With lastUpdate 3, update 2 is already there and update 4 is taken, raising lastUpdate
        // to 4. Update 6 is then refused because 5 is missing, and so is 7, since a refusal leaves
        // lastUpdate alone.
        if (item.update <= cell.lastUpdate) {
            item.action = TCellImportAction::AlreadyThere;
        } else if (item.update == cell.lastUpdate + 1) {
            item.action = TCellImportAction::Update;
            // The update goes beside its base under the base's own stem, whatever the source
            // file's stem looks like.
            item.target = cell.base.parent_path() / (cell.base.stem().string() + file.extension().string());
            cell.lastUpdate = item.update;
        } else {
            refuse("update " + std::to_string(cell.lastUpdate + 1) + " is missing before it");
            continue;
        }
        plan.push_back(item);
    }
    return plan;
}

TCellImportResult CarryOutCellImport(const std::vector<TCellImportItem>& plan,
                                     const std::function<bool(uint64_t written)>& keepGoing)
{
    TCellImportResult result;
    // Cells with a failed copy. Since the plan puts a base before its updates and those in number
    // order, one failure holds back the rest of that cell but not other cells.
    std::set<std::string> failed;
    for (const TCellImportItem& item : plan) {
        if (item.action == TCellImportAction::Refused) {
            result.problems.push_back(item.source.filename().string() + ": " + item.reason);
            continue;
        }
        if (item.action == TCellImportAction::AlreadyThere) continue;
        if (failed.count(item.cell)) {
            result.problems.push_back(item.source.filename().string() + ": not copied, an earlier file of " +
                                      item.cell + " failed");
            continue;
        }
        std::string error;
        if (!CopyFileWhole(item.source, item.target, &error, keepGoing)) {
            failed.insert(item.cell);
            result.problems.push_back(item.source.filename().string() + ": " + error);
            continue;
        }
        ++result.copied;
        if (item.action == TCellImportAction::Replace) {
            // The old edition's updates would be applied to the new edition.
            const std::filesystem::path folder = item.target.parent_path();
            std::error_code ec;
            // Runs before the new edition's updates are copied, as they come later in the plan;
            // afterwards it would delete them. It ends at the first number that does not exist,
            // while a file that cannot be deleted does not stop it.
            for (int32_t n = 1; n <= 999; ++n) {
                char ext[8];
                std::snprintf(ext, sizeof ext, ".%03d", n);
                const std::filesystem::path old = folder / (item.target.stem().string() + ext);
                if (!std::filesystem::remove(old, ec) && !ec) break;
            }
        }
    }
    return result;
}
