# A frame of the service menu's text-menu framework beside the overlay puts
# of the same texts.
courtside_bench(bench_servicemenu SOURCES TclMenuBench.cpp LIBS servicemenu_tcl src_system)
