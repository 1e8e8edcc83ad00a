#pragma once

namespace bench {

// Conversion alone (ConvertBench.cpp): Convert/<pairing>/<block>, ConvertBaseline/<pairing>/<block>
// and ConvertCopy/<pairing>/<block>.
void RegisterConvertBenchmarks();

} // namespace bench
