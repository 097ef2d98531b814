// How far the bundle is built. While some registrations of tests/data/catalogue.tsv are still to
// come, the catalogue tests check that what is registered stands in the catalogue, in its order;
// once every module is in, they ask for the whole catalogue, row by row.
#pragma once

namespace vokt {

// Switched on by the change that registers the last module.
inline constexpr bool kCatalogueComplete = true;

}  // namespace vokt
