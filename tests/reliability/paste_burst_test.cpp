// A burst of typed input on a real terminal (tmux): the keys of a hundred vendor updates,
// thousands of keys with accented letters among them, pasted in one go before the program has
// drawn its first screen. No key is lost or doubled: every record holds exactly what was typed
// for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/utf8.h"
#include "tests/reliability/support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux.h"

namespace {

constexpr int kVendors = 200;

// Vendor k's code (from 1).
std::string code_of(int k) {
    return testsupport::digits(static_cast<std::uint64_t>(k), 8);
}

// The name typed for vendor k (20 characters on the screen; é and ñ are one each) and its
// CP437 bytes as the record must hold them.
std::string typed_name(int k) {
    return "Pasté " + code_of(k) + " ñ-x/" + std::to_string(k % 10);
}
std::string stored_name(int k) {
    return "Past\x82 " + code_of(k) + " \xA4-x/" + std::to_string(k % 10);
}
// The address typed for vendor k: thirty characters, the field full.
std::string typed_address(int k) {
    std::string a = "ADDRESS " + code_of(k) + " ";
    while (a.size() < 30) a += static_cast<char>('A' + (k + a.size()) % 26);
    return a;
}

TEST(PasteBurst, TwoHundredUpdatesPastedAtOnceLoseAndDoubleNoKey) {
    testsupport::TempDir dir;
    std::vector<std::string> vendors;
    for (int k = 1; k <= kVendors; ++k)
        vendors.push_back(reliability::vendor(code_of(k), "OLD NAME"));
    testsupport::write_vendor_store(dir.path().string(), vendors);

    std::string keys = "V\r";
    for (int k = 1; k <= kVendors; ++k) {
        keys += "\t" + code_of(k) + "\r" + "\t\t" + typed_name(k) + "\t" + typed_address(k) + "\r";
    }
    keys += "R\rE\r";

    testsupport::Tmux tmux(dir.path().string(),
                           testsupport::sh_quote(ZORVA_BINARY_DIR "/bin/stupdt.exe"));
    tmux.type(keys);  // at once, while the program starts
    ASSERT_EQ(tmux.wait_exit(60000), 0) << tmux.capture();
    EXPECT_TRUE(tmux.terminal_restored());
    EXPECT_NE(tmux.capture().find("END OF UPDATE PROCEDURES"), std::string::npos) << tmux.capture();

    std::vector<std::string> want;
    for (int k = 1; k <= kVendors; ++k) {
        std::string r = vendors[static_cast<std::size_t>(k - 1)];
        r.replace(8, 20, stored_name(k));
        r.replace(28, 30, typed_address(k));
        want.push_back(r);
    }
    const std::string vend = dir.read("VEND.DAT");
    EXPECT_EQ(vend, testsupport::relative_file(100, want));
    const std::size_t typed_keys = pc::utf8_count(keys);
    std::printf("%zu keys pasted in one burst\n", typed_keys);
}

}  // namespace
