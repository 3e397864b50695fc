// RC4 encryption of workbook streams: MD5 vectors, the corpus files encrypted
// with the default password (decrypted and compared with what xlrd read from
// decrypted copies), and a workbook we encrypt, opened by LibreOffice.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "../support/Corpus.h"
#include "../support/Files.h"
#include "workbook/biff/BiffCells.h"
#include "workbook/biff/BiffCrypt.h"
#include "workbook/biff/BiffDump.h"
#include "workbook/biff/BiffRecordReader.h"
#include "workbook/biff/BiffRecords.h"
#include "workbook/biff/BiffSst.h"
#include "workbook/biff/BiffString.h"
#include "workbook/cfb/CompoundFile.h"

namespace fs = std::filesystem;
using qv::TByteBuffer;

namespace {

// Lowercase hex of the MD5 digest, high nibble first, for comparison with known vectors.
std::string HexDigest(const std::string& text) {
  const auto d = qv::Md5(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  std::string out;
  static const char* x = "0123456789abcdef";
  for (auto b : d) {
    out += x[b >> 4];
    out += x[b & 15];
  }
  return out;
}

// What a decrypted stream yields: sheet names, shared strings, numbers from NUMBER and RK records,
// and the count of records read.
struct TDecrypted {
  std::vector<std::string> Sheets;
  std::vector<std::string> Strings;
  std::vector<double> Numbers;
  std::size_t Records = 0;
};

// Finds FILEPASS, checks the passwords, decrypts and collects sheet names,
// shared strings and numbers.
TDecrypted Decrypt(TByteBuffer stream) {
  // The stream is taken by value, so decryption changes only this copy. The first reader finds
  // FILEPASS, checks that the default password is accepted and another refused, and decrypts in
  // place. The second reader then walks the result from the start.
  TDecrypted out;
  std::size_t after = 0;
  {
    qv::TBiffRecordReader r(stream);
    qv::TBiffRecord rec;
    while (r.Next(rec)) {
      if (rec.Id != qv::brFILEPASS) continue;
      EXPECT_EQ(qv::BiffEncryptionKind(rec.Data), qv::TBiffEncryption::Rc4);
      const qv::TBiffRc4Header h = qv::BiffReadRc4FilePass(rec.Data);
      EXPECT_TRUE(qv::BiffRc4VerifyPassword(h, qv::BiffDefaultPassword));
      EXPECT_FALSE(qv::BiffRc4VerifyPassword(h, "velvetsweatshop"));
      // Decryption starts just past FILEPASS, because the second reader must still parse the
      // records up to it as they are.
      after = r.Position();
      qv::BiffRc4Crypt(stream, after, qv::BiffDefaultPassword, h.Salt);
      break;
    }
  }
  EXPECT_GT(after, 0u) << "no FILEPASS";
  qv::TBiffRecordReader r(stream);
  qv::TBiffRecord rec;
  while (r.Next(rec)) {
    ++out.Records;
    qv::TBiffCursor c(rec);
    if (rec.Id == qv::brBOUNDSHEET) {
      // The sheet name follows 6 bytes and has an 8-bit character count.
      c.Skip(6);
      out.Sheets.push_back(qv::Utf16ToUtf8(c.String(qv::TBiffCountWidth::Bits8).Text));
    } else if (rec.Id == qv::brSST) {
      // The SST may go on in CONTINUE records, which are joined before its strings are read.
      r.JoinContinues(rec);
      for (const auto& s : qv::ReadBiffSst(rec)) out.Strings.push_back(qv::Utf16ToUtf8(s.Text));
    } else if (rec.Id == qv::brNUMBER) {
      // NUMBER and RK both hold row, column and format in their first 6 bytes.
      c.Skip(6);
      out.Numbers.push_back(c.F64());
    } else if (rec.Id == qv::brRK) {
      c.Skip(6);
      out.Numbers.push_back(qv::BiffDecodeRk(c.U32()));
    }
  }
  return out;
}

}  // namespace

TEST(BiffCrypt, Md5KnownVectors) {
  // The list includes the empty input and a 56-byte input. At 56 bytes, the padding byte and the
  // 8-byte length no longer fit in the same 64-byte block.
  EXPECT_EQ(HexDigest(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(HexDigest("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(HexDigest("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
  EXPECT_EQ(HexDigest("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
            "57edf4a22be3c955ac49da2e2107b67a");
  EXPECT_EQ(HexDigest(std::string(56, 'a')), "3b0c8ac703f828b04c6c197006d17218");
}

TEST(BiffCrypt, EncryptionKinds) {
  // A first 16-bit word of 0 means XOR. With 1, the following words choose RC4 (1) or CryptoAPI
  // (2), and other values are Unknown. Reading an RC4 header from only six bytes throws.
  EXPECT_EQ(qv::BiffEncryptionKind({0, 0, 1, 2, 3, 4}), qv::TBiffEncryption::Xor);
  EXPECT_EQ(qv::BiffEncryptionKind({1, 0, 1, 0, 1, 0}), qv::TBiffEncryption::Rc4);
  EXPECT_EQ(qv::BiffEncryptionKind({1, 0, 2, 0, 2, 0}), qv::TBiffEncryption::CryptoApi);
  EXPECT_EQ(qv::BiffEncryptionKind({1, 0, 9, 0, 9, 0}), qv::TBiffEncryption::Unknown);
  EXPECT_THROW(qv::BiffReadRc4FilePass({1, 0, 1, 0, 1, 0}), qv::Exception);
}

TEST(BiffCrypt, CorpusFilesDecryptWithTheDefaultPassword) {
  const fs::path corpus = fs::path(qvtest::WorkbookCorpusPath());
  if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus";
  struct TCase {
    const char* File;
    std::vector<std::string> Sheets;
    std::vector<std::string> Strings;  // among the shared strings
    std::vector<double> Numbers;       // among the NUMBER/RK values
  };
  // Each case lists the sheet names and some strings and numbers that must appear among the
  // decrypted values. Empty lists only require that decryption and parsing succeed.
  const TCase cases[] = {
      {"ExcelDataReader_ExcelDataReader/src/TestData/TestExcel_2040.xls",
       {"Sheet1", "Sheet2", "Sheet3"},
       {"Name", "Id", "Education", "Kathiravan", "M.S"},
       {100.0}},
      {"ExcelDataReader_ExcelDataReader/src/TestData/protectedsheet-xxx.xls", {"Sheet1"}, {"x"}, {1.4}},
      {"tafia_calamine/tests/issue_385.xls", {"Sheet1"}, {}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    qv::TCompoundFile file;
    file.LoadFromFile((corpus / c.File).string());
    const TDecrypted d = Decrypt(file.Root().OpenStream("Workbook").Data);
    EXPECT_EQ(d.Sheets, c.Sheets);
    for (const auto& s : c.Strings) EXPECT_NE(std::find(d.Strings.begin(), d.Strings.end(), s), d.Strings.end()) << s;
    for (double v : c.Numbers) EXPECT_NE(std::find(d.Numbers.begin(), d.Numbers.end(), v), d.Numbers.end()) << v;
  }
  // The CryptoAPI file is told apart (it needs another scheme).
  qv::TCompoundFile crypto;
  crypto.LoadFromFile((corpus / "ExcelDataReader_ExcelDataReader/src/TestData/Test_git_issue_477_crypto_keylength40.xls").string());
  qv::TBiffRecordReader r(crypto.Root().OpenStream("Workbook").Data);
  qv::TBiffRecord rec;
  // Stops at the first FILEPASS, whose kind is then read.
  while (r.Next(rec) && rec.Id != qv::brFILEPASS) {
  }
  EXPECT_EQ(qv::BiffEncryptionKind(rec.Data), qv::TBiffEncryption::CryptoApi);
}

// A workbook encrypted here with the default password: LibreOffice opens it
// without being given a password and sees the cells.
TEST(BiffCrypt, LibreOfficeOpensWhatWeEncrypt) {
  const char* soffice = "/usr/bin/soffice";
  if (!fs::exists(soffice)) GTEST_SKIP() << "no " << soffice;
  // A fixed salt and verifier make the output repeatable. The FILEPASS built from them is 54 bytes
  // and must accept the default password.
  const std::array<std::uint8_t, 16> salt{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const std::array<std::uint8_t, 16> verifier{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11, 22, 33, 44, 55, 66};
  qv::TXLSStream s;
  s.WriteRecord(qv::brBOF, TByteBuffer{0x00, 0x06, 0x05, 0x00, 0xAF, 0x18, 0xCD, 0x07, 0xC9, 0x80, 0, 0, 6, 1, 0, 0});
  const TByteBuffer filePass = qv::BiffMakeRc4FilePass(qv::BiffDefaultPassword, salt, verifier);
  ASSERT_EQ(filePass.size(), 54u);
  EXPECT_TRUE(qv::BiffRc4VerifyPassword(qv::BiffReadRc4FilePass(filePass), qv::BiffDefaultPassword));
  s.WriteRecord(qv::brFILEPASS, filePass);
  // Encryption starts at this offset, so BOF and FILEPASS stay readable.
  const std::uint32_t afterFilePass = s.Position();
  s.WriteRecord(qv::brINTERFACEHDR, TByteBuffer{0xB0, 0x04});
  s.WriteRecord(qv::brCODEPAGE, TByteBuffer{0xB0, 0x04});
  TByteBuffer font{200, 0, 0, 0, 0xFF, 0x7F, 0x90, 0x01, 0, 0, 0, 0, 0, 0};
  qv::AppendBiffString(font, std::string("Arial"), qv::TBiffCountWidth::Bits8, true);
  s.WriteRecord(qv::brFONT, font);
  // The cells below use format 15, and that XF is written with different bytes at offsets 4 and 5
  // from the other fifteen.
  for (int xf = 0; xf < 16; ++xf) {
    TByteBuffer data{0, 0, 0, 0, 0xF5, 0xFF, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x20};
    if (xf == 15) {
      data[4] = 0x01;
      data[5] = 0x00;
    }
    s.WriteRecord(qv::brXF, data);
  }
  TByteBuffer sheet{0, 0, 0, 0, 0, 0};
  qv::AppendBiffString(sheet, std::string("Secret"), qv::TBiffCountWidth::Bits8, true);
  // The sheet's BOF offset goes in the first 4 payload bytes, past the 4-byte record header. It is
  // patched in once the globals end and the sheet's BOF position is known.
  const std::uint32_t boundsheet = s.Position() + 4;
  s.WriteRecord(qv::brBOUNDSHEET, sheet);
  std::vector<qv::TBiffSstSlot> strings(2);
  strings[0].String.Text = u"hidden text";
  strings[1].String.Text.assign(3000, u'\u0416');  // spans more than one 1024-byte block
  qv::WriteBiffSst(s, strings);
  s.WriteRecord(qv::brEOF, TByteBuffer{});
  s.PatchU32(boundsheet, s.Position());
  s.WriteRecord(qv::brBOF, TByteBuffer{0x00, 0x06, 0x10, 0x00, 0xAF, 0x18, 0xCD, 0x07, 0xC9, 0x80, 0, 0, 6, 1, 0, 0});
  s.WriteRecord(qv::brDIMENSIONS, TByteBuffer{0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0, 0});
  qv::TBiffCellWriter w(s);
  w.LabelSst(0, 0, 15, 0);
  w.Number(0, 1, 15, 42.5);
  w.LabelSst(1, 0, 15, 1);
  w.Finish();
  s.WriteRecord(qv::brEOF, TByteBuffer{});
  TByteBuffer stream = s.Data();
  // The same keystream applied twice restores the plain bytes, so one call both encrypts and
  // decrypts.
  const TByteBuffer plain = stream;
  qv::BiffRc4Crypt(stream, afterFilePass, qv::BiffDefaultPassword, salt);
  EXPECT_NE(stream, plain);
  TByteBuffer back = stream;
  qv::BiffRc4Crypt(back, afterFilePass, qv::BiffDefaultPassword, salt);
  EXPECT_EQ(back, plain);

  qvtest::TempDir dir;
  qv::TCompoundFile file;
  file.Root().CreateStream("Workbook").Data = stream;
  const std::string path = dir.File("secret.xls");
  file.SaveToFile(path);
  // soffice runs headless with its own profile in the temp directory and converts the file to CSV
  // there. Its output goes to a log that is shown if the command fails.
  const std::string cmd = std::string(soffice) + " --headless -env:UserInstallation=file://" + dir.File("profile") +
                          " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir " + dir.Path().string() +
                          " " + path + " > " + dir.File("lo.out") + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << qvtest::ReadAll(dir.File("lo.out"));
  std::string longText;
  // The expected long text is 3000 copies of the letter's two-byte UTF-8 form. The second row has
  // no second cell, which leaves a trailing comma.
  for (int i = 0; i < 3000; ++i) longText += "\xD0\x96";
  EXPECT_EQ(qvtest::ReadAll(dir.File("secret.csv")), "hidden text,42.5\n" + longText + ",\n");
}

TEST(BiffCrypt, DumpDecryptsWithTheDefaultPassword) {
  const fs::path file = fs::path(qvtest::WorkbookCorpusPath()) /
                        "ExcelDataReader_ExcelDataReader/src/TestData/TestExcel_2040.xls";
  if (!fs::exists(file)) GTEST_SKIP() << "no corpus";
  std::ostringstream out;
  // With no options the dump finds FILEPASS, decrypts with the default password, then lists sheet
  // names and numbered shared strings.
  qv::DumpXlsFile(file.string(), out, {});
  const std::string text = out.str();
  EXPECT_NE(text.find("FILEPASS         len=54 encryption=1\n         (decrypted with the default password)\n"),
            std::string::npos) << text;
  EXPECT_NE(text.find("name=\"Sheet3\""), std::string::npos);
  EXPECT_NE(text.find("#3 \"Kathiravan\""), std::string::npos);
}
