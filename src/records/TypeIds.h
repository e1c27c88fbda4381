#pragma once

namespace KestrinLab {

// Ids of the lookup rows every library made by the program holds; the
// drawing, the graph editor, the search and the pattern dialog compare a
// record's type id with them (RegionTypeId::Head and so on).
namespace RegionTypeId {
enum : int { Head = 1, Trunk = 2, Tail = 3, Neck = 4, Blastema = 5 };
}
namespace SpotOrganTypeId {
enum : int { Eye = 1, RightBrain = 2, Pharynx = 3, LeftBrain = 4 };
}
namespace LineOrganTypeId {
enum : int { NerveCord = 1 };
}
// The seed species whose worms have heads of their own shape.
namespace BuiltInSpeciesId {
enum : int { DugesiaJaponica = 1, DugesiaDorotocephala = 3 };
}

} // namespace KestrinLab
