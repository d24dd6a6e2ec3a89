// SPDX-License-Identifier: GPL-3.0-or-later
#include "gsfork/InkProgram.h"

#include "gsfork/FigureProgram.h"

namespace gsfork::ink {

namespace {

void ReplaceAll(std::string& text, const std::string& mark, const std::string& by)
{
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
        text.replace(at, mark.size(), by);
}

// The ink's record is a dictionary in global memory (a figure's restore leaves it alone) that
// only the execute-only procedures hold once the set-up is through; Take notes the device's box
// of the ink into it at every page end and once more when the figure is over. A figure can end
// its own answer, never forge it: vellora.After is the one procedure that knows the mark.
const char* const kSetup = R"ps(userdict /vellora.Ink currentglobal true setglobal 4 dict exch setglobal put
//vellora.Ink begin /X0 1e30 def /Y0 1e30 def /X1 -1e30 def /Y1 -1e30 def end
/vellora.Take { currentdevice getdeviceprops >> /PageBoundingBox get
  dup 0 get 1 index 2 get le {
    aload pop //vellora.Ink begin
    dup Y1 gt { /Y1 exch def } { pop } ifelse
    dup X1 gt { /X1 exch def } { pop } ifelse
    dup Y0 lt { /Y0 exch def } { pop } ifelse
    dup X0 lt { /X0 exch def } { pop } ifelse
    end } { pop } ifelse } bind executeonly def
<< /Install { @REACH@ @REACH@ translate } bind executeonly
   /EndPage { exch pop 2 ne { //vellora.Take exec } if true } bind executeonly >> setpagedevice
/vellora.After { clear cleardictstack //vellora.Take exec
  //vellora.Ink begin X0 X1 gt { [ /@EMPTY@ ] } { [ X0 Y0 X1 Y1 ] } ifelse end
  @TAG@ print { ( ) print dup type /stringtype ne { 40 string cvs } if print } forall (\n) print flush
} bind executeonly def
userdict /vellora.Ink undef userdict /vellora.Take undef
erasepage
)ps";

}  // namespace

std::vector<std::string> DeviceWords()
{
    const std::string side = std::to_string(kPageSide);
    return {"-dUseFastColor", "-dFIXEDMEDIA", "-r" + std::to_string(kResolution), "-dDEVICEWIDTHPOINTS=" + side,
            "-dDEVICEHEIGHTPOINTS=" + side};
}

std::string Setup(const std::string& mark)
{
    std::string text = kSetup;
    ReplaceAll(text, "@REACH@", std::to_string(kReach));
    ReplaceAll(text, "@EMPTY@", kEmpty);
    ReplaceAll(text, "@TAG@", PsString(std::string(kAnswerTag) + " " + mark + " " + kAnswerKind));
    return text;
}

std::string AfterFigure()
{
    return "vellora.After";
}

// In a forked child the figure never finds vellora.After by its name: the procedure below holds it
// itself, from before the figure runs.
std::string MeasureFigure(const std::string& input, const std::string& mark)
{
    return Setup(mark) +
           "{ userdict /vellora.After undef\n"
           "{ " + PsString(input) + " run } stopped { //$error /newerror get } { false } ifelse\n"
           "{ //handleerror exec null length } { //vellora.After exec } ifelse } bind executeonly exec\n";
}

}  // namespace gsfork::ink
