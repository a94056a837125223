// Fuzz target: any bytes through the binary ACIS reader and on into the SAT parser; bytes that
// do not open as binary ACIS are tried again behind its magic, so the values after it are
// reached from any input. Its seeds (corpus/cadkit_sab_fuzz) are the model data of three solids
// of testdata/cad/dxf drawings, whose sources and licences testdata/cad/SOURCES.md gives:
// sphere.sab of AC1032_ezdxf_sphere_sab.dxf, region.sab (handle 37D) of
// AC1032_libredwg_example_2018.dxf, box-with-transform.sab (D65) of
// AC1032_acadsharp_sample_ascii.dxf.
#include "cadkit/sat/SabReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    cadkit::SatModel model;
    if (cadkit::SabReader::isSab(bytes)) {
        cadkit::SabReader::read(bytes, model);
    } else {
        cadkit::SabReader::read(std::string("ASM BinaryFile4") + std::string(bytes), model);
    }
    return 0;
}
