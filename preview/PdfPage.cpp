// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/PdfPage.h"

#include "formats/PdfObjects.h"
#include "platform/OpenFiles.h"

#include <cmath>

namespace preview {

namespace {

// Page trees deeper than this are taken for a loop.
constexpr int kDeepestTree = 32;

bool IsOfType(const PdfValue& value, const char* type)
{
    const PdfValue* t = value.Find("Type");
    return value.kind == PdfValue::Kind::Dictionary && t && t->IsName(type);
}

bool BoxSize(PdfObjects& objects, const PdfValue& boxRef, double& width, double& height)
{
    PdfValue box;
    if (!objects.Resolve(boxRef, box) || box.kind != PdfValue::Kind::Array || box.items.size() != 4)
        return false;
    double n[4];
    for (size_t i = 0; i < 4; ++i) {
        PdfValue item;
        if (!objects.Resolve(box.items[i], item) || item.kind != PdfValue::Kind::Number)
            return false;
        n[i] = item.number;
    }
    width = std::fabs(n[2] - n[0]);
    height = std::fabs(n[3] - n[1]);
    return true;
}

}  // namespace

bool FirstPageSize(platform::File& pdf, double& width, double& height)
{
    PdfObjects objects(pdf);
    PdfValue root, node;
    const PdfValue* rootRef = nullptr;
    if (!objects.Open() || !(rootRef = objects.Trailer().Find("Root")) || !objects.Resolve(*rootRef, root))
        return false;
    const PdfValue* pagesRef = root.Find("Pages");
    if (!pagesRef || !objects.Resolve(*pagesRef, node))
        return false;
    PdfValue inherited;   // the nearest MediaBox above the page
    for (int depth = 0; depth < kDeepestTree; ++depth) {
        if (const PdfValue* box = node.Find("MediaBox"))
            inherited = *box;
        if (IsOfType(node, "Page"))
            return inherited.kind != PdfValue::Kind::Null && BoxSize(objects, inherited, width, height);
        const PdfValue* kids = node.Find("Kids");
        PdfValue kidList, first;
        if (!IsOfType(node, "Pages") || !kids || !objects.Resolve(*kids, kidList) ||
            kidList.kind != PdfValue::Kind::Array || kidList.items.empty() || !objects.Resolve(kidList.items[0], first))
            return false;
        node = first;
    }
    return false;
}

}  // namespace preview
