// The module of the TarnAddrEval library.
namespace Tarn {}
