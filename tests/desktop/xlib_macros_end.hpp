// Included at the end of a header that includes Xlib: removes the Xlib macros
// (Status, Bool, None...) that clash with other headers. No include guard, so
// every such header can include it.

#undef Status
#undef Bool
#undef None
#undef True
#undef False
#undef Success
#undef Always
