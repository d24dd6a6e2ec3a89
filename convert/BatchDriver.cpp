// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/BatchDriver.h"

#include <cstdio>
#include <cstdlib>

namespace batchdriver {

namespace {

// Each figure runs inside a save of its own and inside stopped, as Ghostscript runs a file it is
// given: for a file that says it is an EPS, Ghostscript's own run adds a save, a showpage when
// the figure made none, and the restore. What a restore leaves as it was (global memory, its
// fonts, the distiller parameters) is compared with a snapshot after every figure; the random
// numbers, which a restore does not take back either, start from a fresh Ghostscript's seed. Names are
// bound or taken from the driver's own dictionary, which no figure finds on the dictionary stack
// nor inside the procedures it may see on the execution stack, as those are execute-only: its
// snapshots and the mark of its answers stay out of a figure's reach.
const char* const kProgram = R"ps(%!PS
/vellora.V 40 dict def
vellora.V begin
/Nonce @NONCE@ def
/Park @PARK@ def
/In (%stdin) (r) file def
/Line 65536 string def
% What is noted in global memory outlives the restores: a figure's, and the driver's own after
% every figure, which gives back all the memory the figure's round took.
/Flags currentglobal true setglobal 2 dict exch setglobal def
/Say { % [ words ] -- : one answer line
  (VELLORA ) print //vellora.V /Nonce get print
  { ( ) print dup type /stringtype ne { 40 string cvs } if print } forall
  (\n) print flush } bind def
/Copy { dup length dict copy } bind def
/GlobalCopy { currentglobal exch true setglobal //vellora.V /Copy get exec exch setglobal } bind def
/Same { % dict snapshot -- bool : the same keys with the same values
  2 copy length exch length ne { pop pop false } {
    true 3 1 roll exch {
      2 index 2 index known { exch 2 index exch get ne { exch pop false exch } if } { pop pop exch pop false exch } ifelse
    } forall pop } ifelse } bind def
/Equal { % a b -- bool : arrays and dictionaries by what they hold
  2 copy eq { pop pop true } {
    2 copy type exch type ne { pop pop false } {
      dup type /dicttype eq { //vellora.V /EqualDicts get exec } {
        dup type dup /arraytype eq exch /packedarraytype eq or { //vellora.V /EqualArrays get exec } { pop pop false } ifelse
      } ifelse } ifelse } ifelse } bind def
/EqualDicts { 2 copy length exch length ne { pop pop false } {
    true 3 1 roll exch {
      2 index 2 index known { exch 2 index exch get //vellora.V /Equal get exec not { exch pop false exch } if } { pop pop exch pop false exch } ifelse
    } forall pop } ifelse } bind def
/EqualArrays { 2 copy length exch length ne { pop pop false } {
    true 3 1 roll 0 1 3 index length 1 sub {
      2 index 1 index get 2 index 3 -1 roll get //vellora.V /Equal get exec not { 3 -1 roll pop false 3 1 roll } if
    } for pop pop } ifelse } bind def
/Taint { //vellora.V /Taints get exch true put } bind def
/SetGlobal { dup { //vellora.V /Flags get /SetGlobal true put } if setglobal } bind executeonly def
% Global fonts that came with a figure are dropped: those Ghostscript can load are loaded again
% here, so that a later figure finds exactly what Ghostscript's own loader makes, and one under
% any other name is gone as it would be in a fresh Ghostscript. A font replaced taints.
/CheckFonts {
  /New 8 dict def
  /FontSnap Flags /FontSnap get def
  GlobalFontDirectory { exch dup FontSnap exch known { FontSnap exch get ne { /fonts Taint } if } { New exch null put pop } ifelse } forall
  New length 0 gt {
    true setglobal New { pop undefinefont } forall false setglobal
    New { pop dup /Font resourcestatus { pop pop { findfont pop } stopped { pop /fonts Taint } if } { pop } ifelse } forall
    Flags /FontSnap GlobalFontDirectory GlobalCopy put
  } if } bind def
% The same for the global resources of every other category (procedure sets, encodings, CMaps,
% the categories themselves...): one that came with a figure is dropped, so that a later figure
% finds it gone or loads it afresh, as in a fresh Ghostscript; one replaced or dropped taints.
/Instances { /Category findresource /.Instances get } bind def
/ResourceSnap { % -- dict : category -> a copy of its global instances
  currentglobal true setglobal
  /Category Instances dup length dict exch
  { pop dup /Font eq { pop } { dup Instances Copy 2 index 3 1 roll put } ifelse } forall
  exch setglobal } bind def
/CheckResources {
  /RGone 8 dict def
  Flags /ResSnap get {
    /RSnap exch def /RCat exch def /RNow RCat Instances def
    RNow { pop /RKey exch def
      RSnap RKey known { RNow RKey get RSnap RKey get ne { /resources Taint } if }
                       { RGone RGone length [ RCat RKey ] put } ifelse } forall
    RSnap { pop RNow exch known not { /resources Taint } if } forall
  } forall
  RGone length 0 gt {
    true setglobal RGone { exch pop aload pop exch undefineresource } forall false setglobal
  } if } bind def
/CheckGlobal {
  /Taints 4 dict def
  Flags /SetGlobal get LeftGlobal or { /global Taint } if
  globaldict GlobalSnap Same not { /globaldict Taint } if
  currentdistillerparams DistillerSnap Equal not { /distiller Taint } if
  CheckFonts
  { CheckResources } stopped { /resources Taint } if } bind def
/Figure { % input output held index --
  //vellora.V begin
    /Index exch def /Held exch def /Output exch def /Input exch def
    << /OutputFile Output >> setpagedevice
    Output Held renamefile
    /Pages currentpagedevice /PageCount get def
    Flags /SetGlobal false put
    Seed srand
    [ /open Index ] Say
  end
  save //vellora.V /Save 3 -1 roll put
  userdict /setglobal //vellora.V /SetGlobal get put
  //vellora.V /Input get { run } stopped
  currentglobal
  currentpagedevice /PageCount get //vellora.V /Pages get sub
  % Only simple values outlive the restore on the operand stack.
  //vellora.V /Shows 3 -1 roll put //vellora.V /LeftGlobal 3 -1 roll put //vellora.V /Error 3 -1 roll put
  clear cleardictstack
  //vellora.V /Shows get 0 eq { showpage } if
  //vellora.V begin Error LeftGlobal Shows Save end
  restore
  //vellora.V begin
    /Shows exch def /LeftGlobal exch def /Error exch def
    << /OutputFile Park >> setpagedevice
    /Redirected Output status dup { 5 1 roll pop pop pop pop } if def
    CheckGlobal
    [ /done Index Error { /error } if Shows 1 gt { /pages } if Redirected { /outputfile } if
      Taints { pop } forall ] Say
  end } bind executeonly def
/GlobalSnap globaldict Copy def
Flags /FontSnap GlobalFontDirectory GlobalCopy put
Flags /ResSnap ResourceSnap put
/DistillerSnap currentdistillerparams def
/Seed rrand def
end
[ /ready ] vellora.V /Say get exec
{ //vellora.V /In get //vellora.V /Line get readline not { pop exit } if
  save //vellora.V /Round 3 -1 roll put
  cvx exec //vellora.V /Figure get stopped { [ /broken ] //vellora.V /Say get exec quit } if
  //vellora.V /Round get restore } bind executeonly
userdict /vellora.V undef
loop
)ps";

const char* const kTag = "VELLORA";

void ReplaceOnce(std::string& text, const std::string& mark, const std::string& by)
{
    const size_t at = text.find(mark);
    if (at != std::string::npos)
        text.replace(at, mark.size(), by);
}

std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        const size_t start = line.find_first_not_of(' ', at);
        if (start == std::string::npos)
            break;
        const size_t end = line.find(' ', start);
        words.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        at = end == std::string::npos ? line.size() : end;
    }
    return words;
}

bool ParseIndex(const std::string& word, int& index)
{
    if (word.empty() || word.size() > 9 || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    index = std::atoi(word.c_str());
    return true;
}

}  // namespace

std::string Program(const std::string& nonce, const std::string& parkPath)
{
    std::string text = kProgram;
    ReplaceOnce(text, "@NONCE@", PsString(nonce));
    ReplaceOnce(text, "@PARK@", PsString(parkPath));
    return text;
}

std::string Command(const std::string& input, const std::string& output, const std::string& held, int index)
{
    return PsString(input) + " " + PsString(output) + " " + PsString(held) + " " + std::to_string(index) + "\n";
}

std::string PsString(const std::string& text)
{
    std::string out = "(";
    for (unsigned char c : text) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + ")";
}

DriverReply ParseReply(const std::string& line, const std::string& nonce)
{
    DriverReply reply;
    std::vector<std::string> words = Words(line);
    if (words.size() < 3 || words[0] != kTag || words[1] != nonce)
        return reply;
    const std::string& what = words[2];
    if (what == "ready" && words.size() == 3) {
        reply.kind = ReplyKind::Ready;
    } else if (what == "broken") {
        reply.kind = ReplyKind::Broken;
    } else if ((what == "open" || what == "done") && words.size() >= 4 && ParseIndex(words[3], reply.index)) {
        reply.kind = what == "open" ? ReplyKind::Open : ReplyKind::Done;
        reply.flags.assign(words.begin() + 4, words.end());
    }
    return reply;
}

}  // namespace batchdriver
