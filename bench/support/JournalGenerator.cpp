#include "bench/support/JournalGenerator.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <string_view>

#include "Core/RecordExport.h"

namespace brantle::bench {

namespace {

namespace fs = std::filesystem;

// What a record adds to its daily file besides its text: the metadata comments, the heading,
// the application, zone and day lines and the fences. Measured on generated days.
constexpr std::uint64_t kFileBytesPerRecord = 600;
// The mean text of a record, so that a year of 100 MB holds about 88,000 records.
constexpr std::uint64_t kMeanTextBytes = 470;

// Days between 2001-01-01 and the journal's last day, 2024-12-31.
constexpr int kLastDayNumber = 8765;
constexpr const char* kTimeZone = "Asia/Shanghai";
constexpr double kZoneOffsetSeconds = 8 * 3600.0;

constexpr std::array<std::string_view, 24> kChinese = {
    "今天下午和产品组开会，讨论了下个版本的发布计划。",
    "晚上去书店买了两本书，一本关于城市规划，一本是小说。",
    "这个问题我昨天已经回复过了，请看一下邮件。",
    "周末打算带孩子去公园放风筝，天气预报说是晴天。",
    "我们需要在月底之前完成数据迁移，否则会影响财务结算。",
    "谢谢你的建议！我会再仔细想一想。",
    "服务器的内存占用一直在上涨，怀疑是缓存没有释放。",
    "明天早上九点半在三楼会议室见，记得带上电脑。",
    "这段代码的逻辑有点绕，我先加几个单元测试再重构。",
    "妈妈说今年春节想回老家过，我得提前订火车票。",
    "刚刚看完那部纪录片，拍得真好，推荐给你。",
    "请把报销单和发票一起交给行政部门。",
    "好的，没问题，我这边马上处理。",
    "中午吃了楼下新开的拉面店，味道还不错，就是有点咸。",
    "项目的进度比预期慢了一周，主要是接口文档一直在改。",
    "学习笔记：事务的隔离级别有读未提交、读已提交、可重复读和串行化。",
    "下雨了，记得收衣服。",
    "这周的周报：完成了登录模块的重构，修复了三个线上问题。",
    "你好，请问这个职位还在招聘吗？我对远程工作很感兴趣。",
    "把照片整理了一下，按年份和地点分好了文件夹。",
    "跑步五公里，用时二十八分钟，比上周快了一分钟。",
    "客户反馈说导出的表格在旧版本的软件里打不开。",
    "我觉得这个方案可行，但是成本需要再核算一次。",
    "图书馆周一闭馆，改成周二去吧。",
};

constexpr std::array<std::string_view, 20> kEnglish = {
    "Thanks for the quick review, I pushed a fix for the flaky test.",
    "Can we move the meeting to Thursday afternoon? Something came up.",
    "The build is green again after reverting the toolchain update.",
    "Reminder: the quarterly report is due next Friday.",
    "I think the root cause is a race between the writer and the flush.",
    "Let's grab coffee at the café near the station, say 10:30?",
    "Notes from the design review: keep the API small and stable.",
    "Happy birthday! Hope you have a wonderful day.",
    "The naïve approach works for small inputs but not for a year of data.",
    "Please update your résumé before the interview on Monday.",
    "Flight to Zürich is delayed by two hours, will land around 9 pm.",
    "We measured it twice and the numbers hold up.",
    "TODO: rename the helper and document the edge cases.",
    "Sounds good to me, ship it.",
    "Could you share the slides from yesterday's talk?",
    "The Ångström exponent is computed per wavelength pair.",
    "I'll be out of office until the 3rd, ping me if it's urgent.",
    "Grocery list: eggs, milk, bread, tomatoes, olive oil.",
    "Deploying to staging now; production after lunch.",
    "Great point, I hadn't considered the time zone change.",
};

constexpr std::array<std::string_view, 14> kCode = {
    "for (const auto& item : items) { total += item.size(); }",
    "git rebase -i HEAD~3 && git push --force-with-lease",
    "SELECT name, count(*) FROM orders WHERE created_at > '2024-01-01' GROUP BY name;",
    "def parse(line):\n    key, _, value = line.partition('=')\n    return key.strip(), value.strip()",
    "std::vector<std::string> names{\"alpha\", \"beta\"};",
    "```python\nprint(\"hello\")\n```",
    "if (!result) { return Unexpected{result.error()}; }",
    "docker run --rm -it -v $(pwd):/src ubuntu:24.04 bash",
    "const x = items.filter(i => i.done).map(i => i.id);",
    "#include <memory>",
    "kubectl get pods -n production | grep -v Running",
    "export PATH=\"$HOME/.local/bin:$PATH\"",
    "assert_eq!(parse(\"42\"), Ok(42));",
    "| name | value |\n|------|-------|\n| a_b  | *1*   |",
};

constexpr std::array<std::string_view, 10> kURLs = {
    "https://github.com/example/project/pull/1287",
    "https://zh.wikipedia.org/wiki/%E5%8C%97%E4%BA%AC",
    "https://docs.example.org/guide/getting-started.html#install",
    "https://www.bilibili.com/video/BV1xx411c7mD?p=2",
    "http://localhost:8080/api/v1/users?page=3&sort=name",
    "https://mail.example.com/u/0/#inbox",
    "https://news.ycombinator.com/item?id=40123456",
    "https://map.baidu.com/search/%E5%92%96%E5%95%A1",
    "https://stackoverflow.com/questions/123456/how-to-flush-a-file",
    "https://example.com/download/report-2024.pdf",
};

constexpr std::array<std::string_view, 12> kEmoji = {
    "😀", "🎉", "👍", "👍🏽", "❤️", "🙏", "😂", "👨‍👩‍👧", "🇨🇳", "☕", "🚀", "✅",
};

struct App {
    std::string_view name;
    std::string_view bundleID;
};

constexpr std::array<App, 8> kApps = {{
    {"微信", "com.tencent.WeChat"},
    {"Firefox", "org.mozilla.firefox"},
    {"Visual Studio Code", "com.visualstudio.code"},
    {"终端", "org.gnome.Terminal"},
    {"Slack", "com.slack.Slack"},
    {"文本编辑器", "org.gnome.TextEditor"},
    {"Thunderbird", "org.mozilla.Thunderbird"},
    {"Telegram", "org.telegram.desktop"},
}};

template <size_t N>
std::string_view pick(const std::array<std::string_view, N>& pieces, std::mt19937& random) {
    return pieces[random() % N];
}

// Typed text of about `bytes` bytes: mostly prose, Chinese more often than English, with
// code, links and emoji mixed in the way chat and notes mix them.
std::string typedText(std::mt19937& random, std::uint64_t bytes) {
    std::string text;
    while (text.size() < bytes) {
        const auto kind = random() % 100;
        if (kind < 50) {
            text += pick(kChinese, random);
        } else if (kind < 75) {
            if (!text.empty() && text.back() != '\n') text += ' ';
            text += pick(kEnglish, random);
        } else if (kind < 84) {
            text += '\n';
            text += pick(kCode, random);
            text += '\n';
        } else if (kind < 91) {
            text += ' ';
            text += pick(kURLs, random);
            text += ' ';
        } else if (kind < 97) {
            text += pick(kEmoji, random);
        } else {
            text += "\n\n";
        }
    }
    return text;
}

// Mostly short messages, some long notes: sizes from a tenth to three times `mean`, averaging it.
std::uint64_t textSize(std::mt19937& random, std::uint64_t mean) {
    const auto kind = random() % 10;
    std::uniform_real_distribution<double> within(0.1, 1.0);
    const double factor = kind < 7 ? within(random) : kind < 9 ? 1.0 + 2.0 * within(random) : 2.3 + within(random);
    return static_cast<std::uint64_t>(static_cast<double>(mean) * factor * 0.93);
}

Uuid identifier(std::mt19937& random) {
    std::array<std::uint8_t, 16> bytes{};
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return Uuid(bytes);
}

// The civil date of a day number counted from 2001-01-01.
std::string dayKeyOfNumber(int dayNumber) {
    // Days counted from 0000-03-01 as in Howard Hinnant's civil_from_days.
    const long z = dayNumber + 730'791L;
    const long era = z / 146'097;
    const long dayOfEra = z - era * 146'097;
    const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long shifted = (5 * dayOfYear + 2) / 153;
    const long day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    const long month = shifted < 10 ? shifted + 3 : shifted - 9;
    const long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[48];
    std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld", year, month, day);
    return text;
}

InputRecord makeRecord(std::mt19937& random, int dayNumber, Instant startedAt, bool isFinal) {
    const App& app = kApps[random() % kApps.size()];
    std::vector<TextRun> runs{{typedText(random, textSize(random, kMeanTextBytes)), TextOrigin::input}};
    // One record in eight holds a paste between typed text.
    if (random() % 8 == 0) {
        runs.push_back({typedText(random, 40 + random() % 400), TextOrigin::paste});
        runs.push_back({typedText(random, 10 + random() % 80), TextOrigin::input});
    }
    const Instant updatedAt = startedAt + 5.0 + static_cast<double>(random() % 600);
    return InputRecord::make(identifier(random), startedAt, updatedAt, dayKeyOfNumber(dayNumber), kTimeZone,
                             AppIdentity{std::string(app.name), std::string(app.bundleID)}, std::move(runs), isFinal);
}

// Records until the day's file reaches about `bytes`, or exactly `count` of them, spread from
// 08:00 to 23:30 local time.
std::vector<InputRecord> generateDay(int daysBeforeLast, std::uint64_t bytes, size_t count, std::uint32_t seed) {
    const int dayNumber = kLastDayNumber - daysBeforeLast;
    std::mt19937 random(seed * 1'000'003u + static_cast<std::uint32_t>(dayNumber));
    const Instant localMidnight = dayNumber * 86400.0 - kZoneOffsetSeconds;
    std::vector<InputRecord> records;
    std::uint64_t estimated = 0;
    const size_t expected = count > 0 ? count : static_cast<size_t>(bytes / (kFileBytesPerRecord + kMeanTextBytes)) + 1;
    const double spacing = (15.5 * 3600.0) / static_cast<double>(expected);
    while (count > 0 ? records.size() < count : estimated < bytes) {
        const Instant startedAt = localMidnight + 8 * 3600.0 + static_cast<double>(records.size()) * spacing +
                                  static_cast<double>(random() % 1000) / 1000.0;
        records.push_back(makeRecord(random, dayNumber, startedAt, true));
        estimated += kFileBytesPerRecord + records.back().text().size();
    }
    return records;
}

}  // namespace

std::string lastDayKey() { return dayKeyOfNumber(kLastDayNumber); }
std::string journalDayKey(int daysBeforeLast) { return dayKeyOfNumber(kLastDayNumber - daysBeforeLast); }

std::vector<InputRecord> journalDay(int daysBeforeLast, std::uint64_t bytes, std::uint32_t seed) {
    return generateDay(daysBeforeLast, bytes, 0, seed);
}

std::vector<InputRecord> journalDayOfRecords(int daysBeforeLast, size_t count, std::uint32_t seed) {
    return generateDay(daysBeforeLast, 0, count, seed);
}

std::uint64_t writeDailyFile(const fs::path& dailyFolder, const std::vector<InputRecord>& records) {
    const std::string& day = records.front().day;
    const std::string text = RecordExport::markdown(records, "输入记录 · " + day);
    std::ofstream(dailyFolder / (day + ".md"), std::ios::binary) << text;
    return text.size();
}

WrittenJournal writeJournal(const fs::path& dailyFolder, JournalSize size, std::uint32_t seed) {
    WrittenJournal written;
    const std::uint64_t bytesPerDay = size.bytes / static_cast<std::uint64_t>(size.days);
    for (int before = size.days - 1; before >= 0; --before) {
        const std::vector<InputRecord> day = journalDay(before, bytesPerDay, seed);
        written.bytes += writeDailyFile(dailyFolder, day);
        written.records += day.size();
        written.files += 1;
    }
    written.lastDay = lastDayKey();
    return written;
}

}  // namespace brantle::bench
