// The parameter file update (P): reads POSPAR.DAT into the seven held records, shows the
// parameter screen and the company screen, and saves the seven records as a whole new file.
#include "update/parameter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <string_view>

#include "update/files/posix_io.h"
#include "update/files/set_replace.h"
#include "update/layout_check.h"
#include "update/program.h"

namespace stupdt {
namespace {

using screen::alnum;
using screen::edited;
using screen::hi;
using screen::lit;
using screen::numeric;

// Quarter records (types 2 to 5) keep only their first 78 characters; the last two are blanks.
constexpr std::size_t kQuarterKept = 78;

// ---- The parameter screen: a double frame 69 wide on rows 3 to 20 from column 6 ----
enum ParameterField {
    kParReturn,
    kParProvRate,
    kParGstRate,
    kParCopies,
    kParQ1Begin,
    kParQ1End,
    kParQ2Begin,
    kParQ2End,
    kParQ3Begin,
    kParQ3End,
    kParQ4Begin,
    kParQ4End,
    kParEnter,
    kParameterFields
};

constexpr screen::Item kParameterScreen[] = {
    screen::frame(3, 6, 20, 74),

    lit(4, 7, "["),
    alnum(4, 8, 1, kParReturn),
    lit(4, 9, "] ("),
    hi(4, 12, "R"),
    lit(4, 13, ")eturn to Main Menu?"),
    lit(4, 59, "Print Copies of"),

    lit(5, 25, "Prov/State Tax ["),
    edited(5, 41, 4, kParProvRate),
    lit(5, 45, "] GST ["),
    edited(5, 52, 4, kParGstRate),
    lit(5, 56, "]"),
    lit(5, 60, "Receipts ["),
    numeric(5, 70, 1, kParCopies),
    lit(5, 71, "]"),

    lit(7, 41, "YYMMDD"),
    lit(7, 62, "YYMMDD"),
    lit(8, 15, "1st Qtr - Beginning Date ["),
    numeric(8, 41, 6, kParQ1Begin),
    lit(8, 47, "] Ending Date ["),
    numeric(8, 62, 6, kParQ1End),
    lit(8, 68, "]"),

    lit(10, 41, "YYMMDD"),
    lit(10, 62, "YYMMDD"),
    lit(11, 15, "2nd Qtr - Beginning Date ["),
    numeric(11, 41, 6, kParQ2Begin),
    lit(11, 47, "] Ending Date ["),
    numeric(11, 62, 6, kParQ2End),
    lit(11, 68, "]"),

    lit(13, 41, "YYMMDD"),
    lit(13, 62, "YYMMDD"),
    lit(14, 15, "3rd Qtr - Beginning Date ["),
    numeric(14, 41, 6, kParQ3Begin),
    lit(14, 47, "] Ending Date ["),
    numeric(14, 62, 6, kParQ3End),
    lit(14, 68, "]"),

    lit(16, 41, "YYMMDD"),
    lit(16, 62, "YYMMDD"),
    lit(17, 15, "4th Qtr - Beginning Date ["),
    numeric(17, 41, 6, kParQ4Begin),
    lit(17, 47, "] Ending Date ["),
    numeric(17, 62, 6, kParQ4End),
    lit(17, 68, "]"),

    lit(19, 50, "("),
    hi(19, 51, "E"),
    lit(19, 52, ")nter Data ["),
    alnum(19, 64, 1, kParEnter),
    lit(19, 65, "]"),
    screen::help("PARAMETER FILE\n"
                 "The two tax rates (.070), the copies of each receipt and\n"
                 "the first and last day (YYMMDD) of the four quarters.\n"
                 "E in the (E)nter Data field and ENTER: on to the company\n"
                 "screen. R in the first field: back to the UPDATE MENU.\n"),
};
static_assert(rows_fill(kParameterScreen, 3, 20, 6, 74));

// ---- The company screen: a double frame 73 wide on rows 4 to 20 from column 4 ----
enum CompanyField { kCoReturn, kCoName, kCoAddress, kCoCity, kCoPhone, kCoEnter, kCompanyFields };

constexpr screen::Item kCompanyScreen[] = {
    screen::frame(4, 4, 20, 76),

    lit(5, 7, "Complete this Screen"),
    hi(5, 28, "ONLY"),
    lit(5, 33, "if you are not using pre-printed receipts."),

    lit(7, 7, "["),
    alnum(7, 8, 1, kCoReturn),
    lit(7, 9, "] ("),
    hi(7, 12, "R"),
    lit(7, 13, ")eturn to Main Menu?"),

    lit(11, 13, "Company Name"),
    lit(11, 30, "["),
    alnum(11, 31, 39, kCoName),
    lit(11, 70, "]"),

    lit(13, 10, "Company Address"),
    lit(13, 30, "["),
    alnum(13, 31, 39, kCoAddress),
    lit(13, 70, "]"),

    lit(15, 7, "Company City/State/Zip ["),
    alnum(15, 31, 40, kCoCity),
    lit(15, 71, "]"),

    lit(17, 10, "Company Telephone"),
    lit(17, 34, "["),
    alnum(17, 35, 14, kCoPhone),
    lit(17, 49, "]"),

    lit(19, 53, "("),
    hi(19, 54, "E"),
    lit(19, 55, ")nter ["),
    alnum(19, 62, 1, kCoEnter),
    lit(19, 63, "]"),
    screen::help("COMPANY SCREEN\n"
                 "The company's name, address, city and telephone for the\n"
                 "receipts. E in the (E)nter field and ENTER saves the\n"
                 "parameter file; R in the first field: back to the UPDATE\n"
                 "MENU without saving.\n"),
};
static_assert(rows_fill(kCompanyScreen, 4, 20, 4, 76));

// ---- The invalid-entry box: a double frame 43 wide on rows 7 to 16 from column 17 ----

constexpr screen::Item kInvalidEntryBox[] = {
    screen::frame(7, 17, 16, 59),

    lit(9, 20, "Invalid Character in the ENTER field."),
    lit(11, 25, "Check the data and resubmit."),
    lit(14, 26, "Press "),
    hi(14, 32, "ENTER"),
    lit(14, 37, " to Continue."),
};
static_assert(rows_fill(kInvalidEntryBox, 7, 16, 17, 59));

// The field's characters as a one-character field value.
std::string flag_text(char flag) {
    return std::string(1, flag);
}

// The invalid-entry box on the cleared screen; waits for ENTER.
void show_invalid_entry(Program& program) {
    program.screen.display(kInvalidEntryBox, {});
    program.screen.enter_wait();
}

// Reads POSPAR.DAT from its first record as the parameter update does: records in order until
// the type 7 record, a record of another type (read but not kept), a failed read or the end of
// the file. Each record of type 1 to 7 goes to `take`. Gives the status that ended the
// reading (00 after a record that stops it) and, in `digest`, a digest (FNV-1a) of every
// record read, in order: the save compares the file with what the screens were filled from.
template <typename Take>
files::FileStatus read_parameter_records(files::RecordFile& file, std::uint64_t& digest,
                                         Take take) {
    digest = 14695981039346656037u;
    for (;;) {
        files::ParameterRecord record;
        const files::FileStatus status = file.read_next(record.data());
        // A missing or unreadable file shows the held copies.
        if (!status.ok()) return status;
        for (const char c : record.bytes) {
            digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211u;
        }
        const int type = files::parameter_type(record.data());
        if (type != 0) take(record);  // a record that is no parameter record is not kept
        if (files::parameter_reading_ends(type)) return status;
    }
}

// Reads POSPAR.DAT from its first record into the held copies. Returns false when the file
// ended before a type 7 record (the file is then saved at once, with no screen shown).
bool read_parameters(Program& program, ParameterWork& work) {
    work.read_end = read_parameter_records(
        program.POSPAR_FILE, work.read_digest, [&](const files::ParameterRecord& record) {
            const char type = record.bytes[0];
            files::ParameterRecord& held = work.of_type(type - '0');
            held = record;
            if (type >= '2' && type <= '5') {
                for (std::size_t i = kQuarterKept; i < held.bytes.size(); ++i) held.bytes[i] = ' ';
            }
        });
    return work.read_end.first() != '1';
}

// The largest parameter file that is looked at whole for bytes that are not records.
constexpr std::size_t kLargestLookedAt = std::size_t{1} << 20;

// True when every byte of the file at `path` was read as a parameter record: lines of at most
// 80 characters before their LF (and the CR before it), and after the last of them nothing
// but an end-of-file mark (Ctrl-Z, with only Ctrl-Z, CR and LF after it). A missing or empty
// file ends too. False when bytes follow that were not read as records (a file whose lines end
// in CR alone reads as one line), or when the file cannot be read whole.
bool parameter_file_ends(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return true;
    std::string bytes(kLargestLookedAt + 1, '\0');
    const ssize_t n = files::pread_full(fd, bytes.data(), bytes.size(), 0);
    ::close(fd);
    if (n < 0 || static_cast<std::size_t>(n) > kLargestLookedAt) return false;
    bytes.resize(static_cast<std::size_t>(n));
    for (std::size_t at = 0; at < bytes.size();) {
        if (bytes[at] == '\x1a') {
            return bytes.find_first_not_of(std::string_view("\x1a\r\n"), at) == std::string::npos;
        }
        const std::size_t lf = bytes.find('\n', at);
        std::size_t end = lf == std::string::npos ? bytes.size() : lf;
        if (lf != std::string::npos && end > at && bytes[end - 1] == '\r') --end;
        if (end - at > files::POSPAR_DAT.record_length) return false;
        at = lf == std::string::npos ? bytes.size() : lf + 1;
    }
    return true;
}

// The message box of a parameter file that ended early but holds data that is not parameter
// records: it is left as it is, and the update goes on with the values read.
void show_parameter_file_kept(Program& program) {
    show_notice(program, "PARAMETER FILE LEFT AS IT IS",
                "POSPAR.DAT holds data that is not parameter",
                "records. It was left as it is; the values read",
                "are shown, and saving them rewrites the file.");
}

// Writes the seven held copies, types 1 to 7, as the new POSPAR.DAT, under the file's
// exclusive lock. The old file is replaced only once the new one is complete, so it is never
// left empty or half written, and it is kept as a replaced set (stdata undo puts it back). If
// another program changed the file since this update read it, or has it in use, nothing is written
// and a message box says so; any other failure is shown with the file and its status, and the old
// file stays as it was.
void save_parameters(Program& program, const ParameterWork& work) {
    program.POSPAR_FILE.close();
    const files::FileSpec& file_spec = files::POSPAR_DAT;
    for (const files::ParameterRecord& held : work.held) {
        if (files::line_record_refused(held.data())) {
            show_file_failure(program, "SAVE", file_spec, 0, files::status::kRecordRefused);
            return;
        }
    }
    files::Replacement replacement;
    const files::FileStatus begun =
        replacement.begin(program.POSPAR_FILE.path(), files::LockWait::Retry);
    if (report_write(program, "SAVE", file_spec, 0, begun) != WriteReport::Written) return;
    // The file as it is now, read as the update read it.
    files::RecordFile now = files::make_record_file(file_spec, program.POSPAR_FILE.path());
    if (replacement.had_file()) now.open_descriptor(replacement.current_descriptor());
    std::uint64_t digest = 0;
    const files::FileStatus end =
        read_parameter_records(now, digest, [](const files::ParameterRecord&) {});
    if (digest != work.read_digest || end != work.read_end) {
        replacement.abort();
        show_not_written(program, file_spec, 0, files::status::kRecordChanged);
        return;
    }
    for (const files::ParameterRecord& held : work.held) {
        files::put_record(replacement, file_spec.organization, 0, held.data());
    }
    // The file it replaces is kept in the store's hidden folder: a save can be undone.
    files::SetFile set[] = {{&replacement, std::string(file_spec.file_name)}};
    const files::SetOutcome saved = files::commit_set(
        files::folder_of_file(program.POSPAR_FILE.path()), set, "stupdt parameter save");
    if (!saved.ok()) show_file_failure(program, "SAVE", file_spec, 0, saved.status);
}

// The two date fields of quarter q (0..3) and the record type that holds them.
constexpr int kQuarterBegin[] = {kParQ1Begin, kParQ2Begin, kParQ3Begin, kParQ4Begin};
constexpr int kQuarterEnd[] = {kParQ1End, kParQ2End, kParQ3End, kParQ4End};
constexpr int kFirstQuarterType = 2;

// Shows the parameter screen filled from the held copies, takes every field back into them
// and returns true when the user asked to go on to the company screen, false to return.
bool parameter_screen(Program& program, ParameterWork& work) {
    files::ParameterRecord& rates = work.of_type(1);
    for (;;) {
        std::array<screen::Value, kParameterFields> values;
        values[kParReturn].text = flag_text(work.PAR_RETURN_FLAG);
        values[kParProvRate].text = rate_shown(rates[files::PAR_PROV_TAX_RATE]);
        values[kParGstRate].text = rate_shown(rates[files::PAR_GST_RATE]);
        values[kParCopies].text = rates[files::PAR_RECEIPT_COPIES];
        for (int q = 0; q < 4; ++q) {
            const files::ParameterRecord& quarter = work.of_type(kFirstQuarterType + q);
            values[kQuarterBegin[q]].text = quarter[files::PAR_QTR_BEGIN_DATE];
            values[kQuarterEnd[q]].text = quarter[files::PAR_QTR_END_DATE];
        }
        values[kParEnter].text = flag_text(work.PAR_ENTER_FLAG);
        program.screen.show(kParameterScreen, values);

        work.PAR_RETURN_FLAG = screen::flag_of(values[kParReturn]);
        rates.set(files::PAR_PROV_TAX_RATE, rate_digits(values[kParProvRate].text));
        rates.set(files::PAR_GST_RATE, rate_digits(values[kParGstRate].text));
        rates.set(files::PAR_RECEIPT_COPIES, values[kParCopies].text);
        for (int q = 0; q < 4; ++q) {
            files::ParameterRecord& quarter = work.of_type(kFirstQuarterType + q);
            quarter.set(files::PAR_QTR_BEGIN_DATE, values[kQuarterBegin[q]].text);
            quarter.set(files::PAR_QTR_END_DATE, values[kQuarterEnd[q]].text);
        }
        work.PAR_ENTER_FLAG = screen::flag_of(values[kParEnter]);

        if (is_return(work.PAR_RETURN_FLAG)) return false;
        if (work.PAR_ENTER_FLAG == 'E' || work.PAR_ENTER_FLAG == 'e') return true;
        show_invalid_entry(program);
    }
}

// Shows the company screen filled from the held copies of types 6 and 7, takes the fields
// back and returns true when the user asked to save, false to return without saving.
bool company_screen(Program& program, ParameterWork& work) {
    files::ParameterRecord& company = work.of_type(6);
    files::ParameterRecord& city = work.of_type(7);
    for (;;) {
        std::array<screen::Value, kCompanyFields> values;
        values[kCoReturn].text = flag_text(work.PAR_CO_RETURN_FLAG);
        values[kCoName].text = company[files::PAR_CO_NAME];
        values[kCoAddress].text = company[files::PAR_CO_ADDRESS];
        values[kCoCity].text = city[files::PAR_CO_CITY_STATE_ZIP];
        values[kCoPhone].text = city[files::PAR_CO_PHONE];
        values[kCoEnter].text = flag_text(work.PAR_CO_ENTER_FLAG);
        program.screen.show(kCompanyScreen, values);

        work.PAR_CO_RETURN_FLAG = screen::flag_of(values[kCoReturn]);
        company.set(files::PAR_CO_NAME, values[kCoName].text);
        company.set(files::PAR_CO_ADDRESS, values[kCoAddress].text);
        city.set(files::PAR_CO_CITY_STATE_ZIP, values[kCoCity].text);
        city.set(files::PAR_CO_PHONE, values[kCoPhone].text);
        work.PAR_CO_ENTER_FLAG = screen::flag_of(values[kCoEnter]);

        if (is_return(work.PAR_CO_RETURN_FLAG)) return false;
        if (work.PAR_CO_ENTER_FLAG == 'E' || work.PAR_CO_ENTER_FLAG == 'e') return true;
        show_invalid_entry(program);
    }
}

}  // namespace

// The held copies start as the defaults of their types.
ParameterWork::ParameterWork() {
    for (int type = 1; type <= kParameterTypes; ++type) {
        of_type(type) = files::default_parameter_record(type);
    }
}

// A zero rate shows as blanks, any other as "." and its digits.
std::string rate_shown(std::string_view stored) {
    if (stored == "000") return std::string(4, ' ');
    return "." + std::string(stored);
}

// The first three decimal places of the number typed.
std::string rate_digits(std::string_view text) {
    std::string places;
    bool fraction = false;
    for (char c : text) {
        if (c == '.' && !fraction) {
            fraction = true;
        } else if (c >= '0' && c <= '9' && fraction && places.size() < 3) {
            places += c;
        }
        // Integer digits, further places, signs and any other character are not kept.
    }
    places.resize(3, '0');
    return places;
}

// Reads the file, shows the two screens and saves when both are confirmed.
void parameter_update(Program& program, ParameterWork& work) {
    // A file that ends before its type 7 record is saved at once from the held copies, unless
    // bytes follow that were not read as records: then it stays as it is, and the screens
    // show the values read.
    if (!read_parameters(program, work)) {
        if (parameter_file_ends(program.POSPAR_FILE.path())) {
            save_parameters(program, work);
            return;
        }
        show_parameter_file_kept(program);
    }
    // R on either screen returns without saving; the values entered stay held.
    if (!parameter_screen(program, work) || !company_screen(program, work)) {
        program.POSPAR_FILE.close();
        return;
    }
    save_parameters(program, work);
}

}  // namespace stupdt
