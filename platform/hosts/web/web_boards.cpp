#include "platform/hosts/web/web_boards.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/hosts/web/page_board_storage.h"

// The page's side (page_bridge.js, page_art.js).
extern "C" {
// The kept boards: how many, or -1 where the page has no storage.
int glow_page_kept_board_count();
// An entry's numbers: 0 its run's sequence, 1 its number in the run, 2
// when it was kept (milliseconds since 1970), 3 whether its run is live.
double glow_page_kept_board_number(int index, int field);
// An entry's texts (0 its key, 1 its run) and bytes: their size, copied
// where they fit; -1 where they cannot be read.
int glow_page_kept_board_text(int index, int field, char* buffer, int capacity);
int glow_page_kept_board_bytes(int index, std::uint8_t* buffer, int capacity);
void glow_page_keep_board(int number, const std::uint8_t* data, int size);
void glow_page_remove_kept_board(const char* key);
// 0, or why a write failed since the last call: 1 no storage, 2 full, 3 refused.
int glow_page_keep_failure();
// 1 where the host named has told its news in this browser; remembering
// that it has.
int glow_page_news_told(const char* host);
void glow_page_remember_news_told(const char* host);
}

namespace glow {
namespace {

constexpr int kEntryCapacity = 4096;
constexpr int kTextCapacity = 256;

enum NumberField { kSequence = 0, kNumber = 1, kKeptAt = 2, kLive = 3 };
enum TextField { kKey = 0, kRun = 1 };

std::string textOf(int index, int field) {
    std::vector<char> text(kTextCapacity);
    const int size = glow_page_kept_board_text(index, field, text.data(), kTextCapacity);
    if (size < 0 || size > kTextCapacity) return {};
    return {text.data(), static_cast<std::size_t>(size)};
}

class ScriptPageStore final : public PageStore {
public:
    std::vector<Entry> entries() override {
        std::vector<Entry> entries;
        const int count = glow_page_kept_board_count();
        for (int i = 0; i < count; ++i) {
            Entry entry;
            entry.kept.id = textOf(i, kKey);
            entry.kept.run = textOf(i, kRun);
            entry.kept.runSequence = static_cast<std::uint64_t>(glow_page_kept_board_number(i, kSequence));
            entry.kept.number = static_cast<int>(glow_page_kept_board_number(i, kNumber));
            entry.kept.keptAtMs = static_cast<std::int64_t>(glow_page_kept_board_number(i, kKeptAt));
            entry.kept.live = glow_page_kept_board_number(i, kLive) != 0;
            std::vector<std::uint8_t> bytes(kEntryCapacity);
            const int size = glow_page_kept_board_bytes(i, bytes.data(), kEntryCapacity);
            if (size >= 0 && size <= kEntryCapacity) {
                bytes.resize(static_cast<std::size_t>(size));
                entry.bytes = std::move(bytes);
            }
            entries.push_back(std::move(entry));
        }
        return entries;
    }

    void put(int number, std::span<const std::uint8_t> bytes) override {
        glow_page_keep_board(number, bytes.data(), static_cast<int>(bytes.size()));
    }

    void remove(const std::string& key) override { glow_page_remove_kept_board(key.c_str()); }

    bool newsTold(const std::string& host) override { return glow_page_news_told(host.c_str()) != 0; }
    void rememberNewsTold(const std::string& host) override { glow_page_remember_news_told(host.c_str()); }

    Failure takeFailure() override {
        switch (glow_page_keep_failure()) {
            case 1: return Failure::noStorage;
            case 2: return Failure::full;
            case 3: return Failure::refused;
            default: return Failure::none;
        }
    }
};

}  // namespace

KeepingPlace pageKeepingPlace() {
    if (glow_page_kept_board_count() < 0)
        return {nullptr, "No boards are kept: this browser keeps no data for the page"};
    return {std::make_unique<PageBoardStorage>(std::make_unique<ScriptPageStore>()), ""};
}

}  // namespace glow
