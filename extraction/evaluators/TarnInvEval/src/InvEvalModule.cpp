// The invoice evaluator plug-in: its string table, the library entry that
// binds it when the plug-in is loaded and removes the factory when it is
// unloaded, the factory and the registration functions.
#include <iterator>
#include <new>

#include "internal/InvEvalStrings.h"
#include "tarn/ExtractionMethodFactoryPlatform.h"
#include "tarn/InvoiceEvaluator.h"
#include "tarn/evaluators/EvaluatorSupport.h"
#include "tarn/platform/LibraryModule.h"

namespace Tarn {

namespace detail {
namespace {

constexpr ResString kStrings[] = {
    {101, L"Invoice Evaluator"},
    {102, L"Evaluates the results of other locators."},
    {103, L"Locator \"%s\" was already added!"},
    {104, L"SubTotal"},
    {105, L"Postage"},
    {106, L"Packaging"},
    {107, L"Discount"},
    {108, L"NetAmount1"},
    {109, L"NetAmount2"},
    {110, L"NetAmount3"},
    {111, L"NetAmount4"},
    {112, L"TaxRate1"},
    {113, L"TaxRate2"},
    {114, L"TaxRate3"},
    {115, L"TaxRate4"},
    {116, L"TaxAmount1"},
    {117, L"TaxAmount2"},
    {118, L"TaxAmount3"},
    {119, L"TaxAmount4"},
    {120, L"TotalTaxAmount"},
    {121, L"TotalAmount"},
    {122, L"Currency"},
    {123, L"PurchaseOrderDate"},
    {124, L"PurchaseOrderNumber"},
    {125, L"OrderDate"},
    {126, L"OrderNumber"},
    {127, L"DeliveryDate"},
    {128, L"DeliverySlipNumber"},
    {129, L"CustomerID"},
    {130, L"PaymentType"},
    {131, L"DateOfPayment"},
    {132, L"DocumentType"},
    {133, L"InvoiceDate"},
    {134, L"InvoiceNumber"},
    {135, L"PaymentTerms1"},
    {136, L"PaymentTerms2"},
    {137, L"NetAmount0"},
    {200, L"Evaluation Step %u: Alternative over threshold. Used the result returned by locator \"%s\"."},
    {201, L"Evaluation Step %u: Identical results have been returned by %u locators. Used the result returned by "
          L"locator \"%s\"."},
    {202, L"Confidence has been changed from %.2f%% to %.2f%%."},
    {203, L"This evaluation step has been deactivated and will not be executed."},
    {204, L"This evaluation step returns all alternatives of the locator \"%s\" whose confidences are greater than "
          L"or equal to %u%%."},
    {205, L"This evaluation step compares the results of the locators \"%s\". Alternatives from these input "
          L"locators that have confidences greater than or equal to the given input thresholds are compared. All "
          L"alternatives whose text has been found by all input locators will be evaluated."},
    {206, L"The output confidence of all returned alternatives will be normalized to the given output confidence "
          L"of %u%%."},
    {207, L"No input locator has been selected. Assign an input locator first."},
    {208, L"This evaluation step does not contain any configuration, it will not return any results."},
    {209, L"This evaluation step returns %s alternatives of the locator \"%s\" whose confidences are greater than or "
          L"equal to %u%%."},
    {210, L"generic"},
    {211, L"specific"},
    {212, L"rules-based"},
    {213, L"Confidence has been reduced from %.2f%% to %.2f%%. The result is based on the number of alternatives "
          L"with the same text found at the same position."},
    {300, L"The locator \"%s\" used as input in subfield \"%s\" does not exist."},
    {301, L"The locator \"%s\" used as input in subfield \"%s\" must not be defined after the Invoice Evaluator."},
    {302, L"The subfield \"%s\" in locator \"%s\" used as input in subfield \"%s\" does not exist."},
    {401, L"A subfield name must not contain a period."},
    {402, L"A subfield name must not be empty."},
    {403, L"The chosen subfield name already exists."},
};

TARN_MODULE_STRINGS(gStrings, kStrings);
constinit MethodTexts gTexts(gStrings, L"InvoiceEvaluator", InvEvalText::kDisplayName, InvEvalText::kDescription,
                             MethodTexts::kReadWhenAsked);

TARN_LIBRARY_MODULE([] { gStrings.Attach(); }, UnregisterInvEval, [] { gStrings.Detach(); });

}  // namespace

const unsigned int InvEvalText::kPredefinedIds[34] = {134, 133, 129, 124, 123, 126, 125, 128, 127, 130, 131, 135,
                                                      136, 104, 137, 108, 116, 112, 109, 117, 113, 110, 118, 114,
                                                      111, 119, 115, 120, 121, 105, 106, 107, 132, 122};

ModuleStrings& InvEvalStrings() { return gStrings; }

}  // namespace detail

InvEvalFactory* InvEvalFactory::Create() { return detail::Counted(new (std::nothrow) InvEvalFactory()); }

InvEvalFactory::~InvEvalFactory() = default;

TARN_METHOD_TEXT_MEMBERS(InvoiceEvaluator, InvEvalFactory, detail::gTexts);

ExtractionMethod* InvEvalFactory::CreateExtractionMethod() const { return InvoiceEvaluator::Create(); }

void RegisterInvEval() { detail::RegisterFactory<InvEvalFactory>(); }

void UnregisterInvEval() { detail::UnregisterFactory<InvEvalFactory>(); }

}  // namespace Tarn
