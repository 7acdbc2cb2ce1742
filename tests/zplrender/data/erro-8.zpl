^XA^CI28^PW812^LL609
^FO40,40^A0N,50,50^FDCAIXA COM ERRO^FS
^FO40,110^A0N,30,30^FB730,4,0,L^FDPeso fora da faixa: 12,350 kg, o produto Picanha bovina resfriada aceita de 17,500 kg a 18,500 kg; a caixa volta para a linha de reprocesso^FS
^FO40,280^A0N,30,30^FDPre-etiqueta: 7891234500012^FS
^FO40,330^A0N,30,30^FD15/12/2026 10:42:07^FS
^FO40,400^BY2^BCN,100,Y,N,N^FD4711^FS
^XZ
