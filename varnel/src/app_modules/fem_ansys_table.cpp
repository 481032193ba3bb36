// The ANSYS element table as the conversion of old ANSYS element types reads it:
// per entry its name, shape code, topology index and node-template index, and its
// property layout (real constants by name, in order; entries without constants
// have the property-set name "None"). Every constant is a real (kind 2) whose
// default value is 0.0.
#include <cstring>
#include <string>
#include <vector>

#include "app_modules/fem_legacy.h"

namespace varnel::fem {
namespace {

// Holds the element table as compact constant rows and expands it once into the AnsysEntry vector
// that the rest of the program reads. Each row packs its real-constant names into one string,
// which ansys_table splits at the bars, keeping their order. A null string means an element
// without constants and decides both the property-set name and the flag. The conversion addresses
// entries by 1-based position and recognises them by the number inside the name, so row order and
// spelling both carry meaning.
struct Row {
  const char* name;
  int shape, topology, node_template;
  // Use null, not an empty string, for "no constants": an empty string would be split into one
  // constant with an empty name. The conversion stores each name in 8 characters, so a longer one
  // would be cut.
  const char* constants;  // names separated by '|', null when none
};

// Positions count from 1: Link1 is 1 and Solid92 is 68. The conversion passes the same position to
// FEM_element_descriptor, so a row put in the middle shifts every later position. The row count
// must equal kAnsysElementCount, because a missing row would be zero-filled and its null name
// could not become a string. The text from the first digit must stay unique, as a lookup by number
// stops at the first hit.
constexpr Row kRows[kAnsysElementCount] = {
    {"Link1", 2, 2, 2, "Area|Istrn"},
    {"Beam3", 2, 3, 2, "Area|Izz|Height|Shearz|Istrn"},
    {"Beam4-2", 2, 4, 3, "Area|Izz|Iyy|Tkz|Tky|Theta|Istrn|Ixx|Shearz|Sheary"},
    {"Beam4-3", 3, 7, 5, "Area|Izz|Iyy|Tkz|Tky|Theta|Istrn|Ixx|Shearz|Sheary"},
    {"Link8", 2, 2, 2, "Area|Istrn"},
    {"Link10", 2, 2, 2, "Area|Istr/Gap"},
    {"Contac12", 2, 2, 2, "Theta|Stiffnes|Interfer|Start"},
    {"Combin14", 2, 2, 2, "K|Cv1|Cv2"},
    {"Pipe20", 2, 3, 2, "Outerdia|Wallth|Sifi|Sifj"},
    {"Beam23", 2, 3, 2, "Area|Izz|Height"},
    {"Beam24", 3, 7, 5, "Y1|Z1|Tk1|Y2|Z2|Tk2|Y3|Z3|Tk3|Y4|Z4|Tk4|Y5|Z5|Tk5|Y6|Z6|Tk6|Y7|Z7|Tk7|Y8|Z8|Tk8|Y9|Z9|Tk9|Y10|Z10|Tk10|Y11|Z11|Tk11|Y12|Z12|Tk12|Y13|Z13|Tk13|Y14|Z14|Tk14|Y15|Z15|Tk15|Y16|Z16|Tk16|Y17|Z17|Tk17|Y18|Z18|Tk18|Y19|Z19|Tk19|Y20|Z20|Tk20|Dxi|Dxj|Shearz|Sheary"},
    {"Plane25", 31, 14, 10, nullptr},
    {"Combin40", 2, 2, 2, "K1|C|M|Gap|Fslide|K2"},
    {"Shell41", 31, 19, 13, "Tk(I)|Tk(J)|Tk(K)|Tk(L)|Theta"},
    {"Plane42", 31, 14, 10, "Thick"},
    {"Shell43", 7, 18, 12, "Tk(I)|Tk(J)|Tk(K)|Tk(L)|Theta"},
    {"Beam44", 3, 7, 5, "Area1|Iz1|Iy1|Tkzb1|Tkyb1|Ix1|Area2|Iz2|Iy2|Tkzb2|Tkyb2|Ix2|Dx1|Dy1|Dz1|Dx2|Dy2|Dz2|Shearz|Sheary|Tkzt1|Tkyt1|Tkzt2|Tkyt2|Aresz1|Aresy1|Aresz2|Aresy2|Isf1|Isf2|Dscz1|Dscy1|Dscz2|Dscy2|Efsz|Efsy"},
    {"Solid45", 18, 34, 28, nullptr},
    {"Contac52", 2, 2, 2, "Stiffnes|Gap|Start"},
    {"Beam54", 2, 3, 2, "Area1|Iz1|Hyt1|Hyb1|Area2|Iz2|Hyt2|Hyb2|Dx1|Dy1|Dx2|Dy2|Shearz|Areas1|Areas2|Efs"},
    {"Pipe59", 2, 2, 2, "Do|Twall|CD|Cm|Denso|Fso|Cenmpl|C1|Cb|Ct|Istrn"},
    {"Pipe60", 3, 6, 4, "Outerdia|Wallth|Radcurv|Sifi|Sifj"},
    {"Shell63", 31, 16, 11, "Tk(I)|Tk(J)|Tk(K)|Tk(L)|Efs"},
    {"Solid64", 18, 34, 28, nullptr},
    {"Solid65", 18, 34, 28, "Mat1|Vr1|Theta1|Phi1|Mat2|Vr2|Theta2|Phi2|Mat3|Vr3|Theta3|Phi3"},
    {"Plane82-4", 7, 14, 10, "Thick"},
    {"Plane82-5", 9, 21, 15, "Thick"},
    {"Plane82-6", 12, 25, 19, "Thick"},
    {"Plane82-7", 14, 28, 22, "Thick"},
    {"Plane82-8", 16, 31, 25, "Thick"},
    {"Plane83-4", 7, 14, 10, nullptr},
    {"Plane83-5", 9, 21, 15, nullptr},
    {"Plane83-6", 12, 25, 19, nullptr},
    {"Plane83-7", 14, 28, 22, nullptr},
    {"Plane83-8", 16, 31, 25, nullptr},
    {"Shell93-4", 7, 17, 11, "Tk(I)|Tk(J)|Tk(K)|Tk(L)|Theta"},
    {"Shell93-5", 9, 22, 16, "Tk(I)|Tk(J)|Tk(K)|Tk(L)|Theta"},
    {"Shell93-6", 12, 26, 20, "Tk(I)|Tk(J)|Tk(K)|Tk(L)|Theta"},
    {"Shell93-7", 14, 29, 23, "Tk(I)|Tk(J)|Tk(K)|Tk(L)|Theta"},
    {"Shell93-8", 16, 32, 26, "Tk(I)|Tk(J)|Tk(K)|Tk(L)|Theta"},
    {"Solid95", 26, 43, 37, nullptr},
    {"Solid5", 18, 47, 28, nullptr},
    {"Stif6", 31, 13, 10, "P0|Px|Py|Pz|Blank|Blank|Tzero|En"},
    {"Link31", 2, 2, 2, "Area|Formfact|Emissivi|Sbc"},
    {"Link32", 2, 3, 2, "Area"},
    {"Link33", 2, 3, 2, "Area"},
    {"Link34", 2, 2, 2, "Area|En|Cc"},
    {"Plane35", 10, 48, 17, nullptr},
    {"Combin37-3", 3, 5, 4, "Stif|Damp|Masj|Onval|Offval|Aforce|Masi|Start|C1|C2|CD3|CD4|Fslide"},
    {"Combin37-4", 32, 49, 42, "Stif|Damp|Masj|Onval|Offval|Aforce|Masi|Start|C1|C2|CD3|CD4|Fslide"},
    {"Combin39", 2, 2, 2, "D1|F1|D2|F2|D3|F3|D4|F4|D5|F5|D6|F6|D7|F7|D8|F8|D9|F9|D10|F10|D11|F11|D12|F12|D13|F13|D14|F14|D15|F15|D16|F16|D17|F17|D18|F18|D19|F19|D20|F20"},
    {"Plane55", 31, 14, 10, "Vx|Vy"},
    {"Shell57", 31, 16, 11, "Tk(I)|Tk(J)|Tk(K)|Tk(L)|Theta"},
    {"Fluid66-2", 2, 3, 2, "D|A|Hp|G|LA or K|Ani|Anj"},
    {"Fluid66-4", 32, 101, 42, "D|A|Hp|G|LA or K|Ani|Anj"},
    {"Plane67", 31, 14, 10, nullptr},
    {"Link68", 2, 3, 2, "Area"},
    {"Solid69", 18, 34, 28, nullptr},
    {"Solid70", 18, 34, 28, "Vx|Vy|Vz"},
    {"Mass71", 1, 1, 1, "Con1|A1|A2|A3|A4|A5|A6"},
    {"Plane75", 31, 14, 10, nullptr},
    {"Plane77", 16, 31, 25, nullptr},
    {"Plane78", 16, 31, 25, nullptr},
    {"Solid87", 34, 44, 44, nullptr},
    {"Solid90", 26, 43, 37, nullptr},
    {"Solid98", 34, 102, 44, nullptr},
    {"Solid72", 8, 103, 45, nullptr},
    {"Solid92", 34, 104, 44, nullptr},
};

}  // namespace

// The vector is built on the first call and kept until the program ends, so callers may hold the
// reference, as the conversion does.
const std::vector<AnsysEntry>& ansys_table() {
  static const std::vector<AnsysEntry> table = [] {
    std::vector<AnsysEntry> t;
    for (const Row& r : kRows) {
      AnsysEntry e;
      e.name = r.name;
      e.shape = r.shape;
      e.topology = r.topology;
      e.node_template = r.node_template;
      // An entry with constants names its property set after the element itself; flag is 1 for
      // these and 0 for "None".
      e.property_name = r.constants == nullptr ? "None" : r.name;
      e.flag = r.constants == nullptr ? 0 : 1;
      if (r.constants != nullptr) {
        std::string all = r.constants;
        std::size_t start = 0;
        // The last name has no bar after it, so the end of the string stands in for one, and start
        // then passes the size and ends the loop. "K|Cv1|Cv2" has size 9: start runs 0, 2, 6, 10
        // and yields K, Cv1 and Cv2. Repeated names, such as the two "Blank" of Stif6, stay
        // separate entries because position matters.
        while (start <= all.size()) {
          std::size_t bar = all.find('|', start);
          if (bar == std::string::npos) bar = all.size();
          e.reals.push_back(all.substr(start, bar - start));
          start = bar + 1;
        }
      }
      t.push_back(e);
    }
    return t;
  }();
  return table;
}

}  // namespace varnel::fem
