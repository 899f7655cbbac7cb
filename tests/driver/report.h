// Checks a report line by line: every line exact but the time and the rates.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace report {

// Whether text is digits, then exactly `decimals` digits after a point when decimals > 0.
inline bool is_number(const std::string& text, std::size_t decimals) {
    std::size_t point = decimals > 0 ? text.size() - decimals - 1 : text.size();
    if (text.size() <= decimals + (decimals > 0) || point == 0) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == point ? text[i] != '.' : (text[i] < '0' || text[i] > '9')) return false;
    }
    return true;
}

// Matches "prefix<number>suffix" and returns the number's text, or nullopt.
inline std::optional<std::string> value_in(const std::string& line, const std::string& prefix,
                                           const std::string& suffix, std::size_t decimals) {
    if (line.size() < prefix.size() + suffix.size() ||
        line.compare(0, prefix.size(), prefix) != 0 ||
        line.compare(line.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return std::nullopt;
    }
    std::string value = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
    if (!is_number(value, decimals)) return std::nullopt;
    return value;
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t lf; (lf = text.find('\n', at)) != std::string::npos; at = lf + 1) {
        lines.push_back(text.substr(at, lf - at));
    }
    EXPECT_EQ(at, text.size()) << "output does not end with a line feed";
    return lines;
}

// Every line exact but the time and the rates. The rate rows stand exactly when the time and
// the count are both above zero.
inline void expect_report(const std::string& out, const std::string& path, const std::string& mode,
                          const std::string& summary, std::int64_t count) {
    // The path is printed as it is, line feeds and all, so the header is matched whole.
    std::string header = "文件: " + path + "\n模式: " + mode + "\n";
    ASSERT_EQ(out.substr(0, header.size()), header) << out;
    std::vector<std::string> want;
    if (!summary.empty()) want.push_back(summary);
    want.insert(want.end(), {"", "结果:"});
    std::vector<std::string> got = lines_of(out.substr(header.size()));
    ASSERT_GE(got.size(), want.size() + 2) << out;
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + static_cast<long>(want.size())),
              want);

    auto time = value_in(got[want.size()], "  解析时间: ", " ms", 2);
    ASSERT_TRUE(time) << got[want.size()];
    EXPECT_EQ(got[want.size() + 1], "  三元组数: " + std::to_string(count));
    bool rates = std::stod(*time) > 0 && count > 0;
    ASSERT_EQ(got.size(), want.size() + (rates ? 4 : 2)) << out;
    if (rates) {
        EXPECT_TRUE(value_in(got[want.size() + 2], "  每秒处理: ", "", 0)) << out;
        EXPECT_TRUE(value_in(got[want.size() + 3], "  每个耗时: ", " ms", 4)) << out;
    }
}

}  // namespace report

using report::expect_report;
