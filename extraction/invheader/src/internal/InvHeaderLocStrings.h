// The string table of the invoice header locator: the ids the code asks for.
#pragma once

namespace Tarn {
class ModuleStrings;
}

namespace Tarn::detail {

namespace InvHeaderLocText {
constexpr unsigned int kDisplayName = 101;
constexpr unsigned int kDescription = 102;
constexpr unsigned int kNoOrderNumberLocator = 131;
constexpr unsigned int kNoAmountLocator = 132;
constexpr unsigned int kNoDateLocator = 133;
constexpr unsigned int kNoInvoiceNumberLocator = 135;
constexpr unsigned int kFirstFieldName = 136;  // 136..148: the 13 sub-field names
}  // namespace InvHeaderLocText

ModuleStrings& InvHeaderLocStrings();

}  // namespace Tarn::detail
