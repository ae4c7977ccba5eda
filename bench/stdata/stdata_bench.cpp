// Makes the benchmark store of stdata: 999,998 vendors and 999,998 items (the most a control
// record can count), every key record in use, in the directory given. The master records are
// placed out of code order (slot = i x 1009 mod 999,998, 1009 prime to the count), as in a store
// that grew over time, so that a check reading masters through the keys would jump about. The
// files are written in large pieces, in bounded memory. Each item names one of the vendors.
// bench/stdata/run times stdata on it.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/store_bytes.h"
#include "update/files/records.h"

namespace {

using testsupport::bytes_of;
using testsupport::digits;

constexpr std::uint32_t kRecords = 999'998;
constexpr std::uint64_t kScatter = 1009;

// The inverse of kScatter modulo kRecords: the i whose master record is in slot s is
// s x inverse mod kRecords.
std::uint64_t scatter_inverse() {
    std::int64_t a = kScatter, m = kRecords, x0 = 0, x1 = 1;
    while (a > 1) {
        const std::int64_t q = a / m;
        std::int64_t t = m;
        m = a % m;
        a = t;
        t = x0;
        x0 = x1 - q * x0;
        x1 = t;
    }
    return static_cast<std::uint64_t>((x1 % static_cast<std::int64_t>(kRecords) + kRecords) %
                                      kRecords);
}

// Writes a file piece by piece: `record(k)` for k = 0 .. count-1, each followed by `end`; a
// file that cannot be written ends the program.
template <class Make>
void write_file(const std::string& path, std::uint32_t count, std::string_view end, Make record) {
    if (!testsupport::write_records(path, count, end, record)) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

// The i-th vendor code in order.
std::string vendor_code(std::uint32_t i) {
    return digits(std::uint64_t{i} * 10 + 10, 8);
}

// The master, key and control files of one arrangement; `code(i)` is the i-th code in order,
// `fill(i, record)` sets the rest of the i-th master record.
template <class Code, class Fill>
void keyed(const std::string& dir, const files::FileSpec& master, const files::FileSpec& key,
           const files::FileSpec& control, Code code, std::string blank, Fill fill) {
    const std::uint64_t inverse = scatter_inverse();
    write_file(dir + "/" + std::string(master.file_name), kRecords, "\r\n", [&](std::uint32_t s) {
        const auto i = static_cast<std::uint32_t>(s * inverse % kRecords);
        const std::string c = code(i);
        blank.replace(0, c.size(), c);
        fill(i, blank);
        return blank;
    });
    write_file(dir + "/" + std::string(key.file_name), kRecords, "\r\n", [&](std::uint32_t i) {
        return testsupport::key_entry(code(i), files::six_digits(i * kScatter % kRecords + 1));
    });
    write_file(dir + "/" + std::string(control.file_name), 1, "", [](std::uint32_t) {
        return testsupport::control_file("000001", files::six_digits(kRecords + 1));
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: stdata_bench DIR  (makes the benchmark store in DIR)\n");
        return 2;
    }
    const std::string dir = argv[1];
    ::mkdir(dir.c_str(), 0777);

    files::VendorRecord vendor;
    vendor.set(files::VEND_NAME, "BENCH VENDOR");
    vendor.set(files::VEND_ADDRESS, "1 RUE DE L'\x90GLISE");  // É: not ASCII
    vendor.set(files::VEND_CITY,
               "MONTR\x90"
               "AL");
    vendor.set(files::VEND_STATE, "QC");
    vendor.set_number(files::VEND_ZIP, 0);
    vendor.set_number(files::VEND_PHONE, 5145550100);
    keyed(dir, files::VEND_DAT, files::VENKEY_DAT, files::VCTRL_DAT, vendor_code, bytes_of(vendor),
          [](std::uint32_t, std::string&) {});

    files::InventoryRecord item;
    for (const files::Field& f : files::kInventoryFields) {
        if (f.form == files::Form::Digits) item.set_number(f, 0);
    }
    item.set(files::INV_REORDER_FLAG, "1");  // on hand 0000 is not above minimum 0000
    item.set(files::INV_DESCRIPTION, "BENCH ITEM");
    item.set(files::INV_UNIT_MEASURE, "1");
    item.set(files::INV_CONSIGNMENT, "N");
    // Each item names a vendor of the store, the vendors taken in another order than the items.
    keyed(
        dir, files::INVEN_DAT, files::INVKEY_DAT, files::ICTRL_DAT,
        [](std::uint32_t i) { return digits(std::uint64_t{i} * 37 + 1'000'000'000'000, 16); },
        bytes_of(item),
        [](std::uint32_t i, std::string& record) {
            const std::string v = vendor_code(static_cast<std::uint32_t>(i * 7919ull % kRecords));
            record.replace(files::INV_VENDOR_CODE.offset, v.size(), v);
        });

    files::StaffRecord staff;
    staff.set(files::STF_PERSONAL_ID, "001");
    write_file(dir + "/STAFF.DAT", 1, "", [&](std::uint32_t) { return bytes_of(staff); });
    write_file(dir + "/POSPAR.DAT", 7, "\r\n", [](std::uint32_t k) {
        return testsupport::parameter_record(static_cast<int>(k) + 1);
    });
    files::AnalysisRecord analysis;
    for (const files::Field& f : files::kAnalysisFields) {
        if (f.form == files::Form::Digits) analysis.set_number(f, 0);
    }
    write_file(dir + "/ANALS.DAT", 1, "\r\n", [&](std::uint32_t) { return bytes_of(analysis); });
    return 0;
}
