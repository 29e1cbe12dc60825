// Text FIRs: the input as ANSI text and as UTF-16 code units, resolved as an InputFIR.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fir/fir_engine.h"
#include "fir_fuzz_check.h"

namespace {

void Resolve(TextFIR& text) {
  InputFIR input{};
  input.Form = VEXA_FIR_FORM_TEXT;
  input.FIR.Text = &text;
  vexa::fir::FIRRecord record;
  if (vexa::fir::InputFIRToRecord(&input, record) == VEXA_OK) vexa::fuzz::CheckAcceptedRecord(record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  std::string ansi(reinterpret_cast<const char*>(data), size);  // read up to its first NUL
  TextFIR text{};
  text.IsWideChar = 0;
  text.Text.Ansi = ansi.data();
  Resolve(text);

  std::u16string wide(size / 2, u'\0');
  std::memcpy(wide.data(), data, wide.size() * sizeof(char16_t));
  text.IsWideChar = 1;
  text.Text.Wide = wide.data();
  Resolve(text);
  return 0;
}
