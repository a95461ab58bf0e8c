// The record beside the archive list is outside input: any program, or a
// damaged disk, may have written it. What reads must write back and read
// again as the same record, byte for byte, and reconcile with a list that
// names its lines.
#include <cstdint>
#include <cstdlib>

#include "skins/ArchiveList.h"
#include "skins/ArchiveRecord.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool SameLines(const ArchiveRecord& a, const ArchiveRecord& b) {
    if (a.listed.size() != b.listed.size() || a.archives.size() != b.archives.size()) return false;
    for (std::size_t i = 0; i < a.listed.size(); ++i) {
        const ListedSkin &x = a.listed[i], &y = b.listed[i];
        if (x.hero != y.hero || x.skin != y.skin || x.archive != y.archive || x.share != y.share || x.size != y.size)
            return false;
    }
    for (std::size_t i = 0; i < a.archives.size(); ++i) {
        const RecordedArchive &x = a.archives[i], &y = b.archives[i];
        if (x.name != y.name || x.size != y.size || x.share != y.share) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Text content(reinterpret_cast<const char*>(data), size);
    ArchiveRecord record;
    Text why;
    const RecordStatus status = ParseArchiveRecord(content, record, &why);
    if (status != RecordStatus::Read) {
        Check(record.listed.empty() && record.archives.empty());
        return 0;
    }
    const Text formatted = FormatArchiveRecord(record);
    ArchiveRecord again;
    Check(ParseArchiveRecord(formatted, again, &why) == RecordStatus::Read);
    Check(SameLines(record, again));
    Check(FormatArchiveRecord(again) == formatted);

    // Reconciled with the default list and every line the record names.
    ArchiveListFiles files;
    files.hasList = files.hasRecord = true;
    files.recordStatus = RecordStatus::Read;
    files.record = record;
    files.list = DefaultArchiveList();
    for (const ListedSkin& line : record.listed) files.list += "\r\n" + line.archive;
    const ArchiveListState state = ReconcileArchiveList(files);
    Check(state.skins.size() == state.lines.size());
    const int lines = static_cast<int>(ArchiveListNames(files.list).size());
    for (const int line : state.lines) Check(line >= 35 && line <= lines);
    return 0;
}
