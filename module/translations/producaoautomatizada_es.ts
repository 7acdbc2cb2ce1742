<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="pt_BR">
<context>
    <name>BibliotecaTags</name>
    <message>
        <source>a tag não existe no mapa de tags do controlador %1</source>
        <translation>el tag no existe en el mapa de tags del controlador %1</translation>
    </message>
    <message>
        <source>o valor não cabe numa tag do controlador %1</source>
        <translation>el valor no cabe en un tag del controlador %1</translation>
    </message>
    <message>
        <source>o controlador %1 recusou o pedido</source>
        <translation>el controlador %1 rechazó la solicitud</translation>
    </message>
    <message>
        <source>servidor de tags &quot;%1&quot; inválido ou mapa de tags ausente</source>
        <translation>servidor de tags &quot;%1&quot; inválido o mapa de tags ausente</translation>
    </message>
    <message>
        <source>o controlador %1 recusou a conexão</source>
        <translation>el controlador %1 rechazó la conexión</translation>
    </message>
    <message>
        <source>o controlador %1 não respondeu a tempo</source>
        <translation>el controlador %1 no respondió a tiempo</translation>
    </message>
    <message>
        <source>o controlador %1 está inacessível pela rede</source>
        <translation>el controlador %1 no es accesible por la red</translation>
    </message>
    <message>
        <source>a conexão com o controlador %1 caiu</source>
        <translation>se perdió la conexión con el controlador %1</translation>
    </message>
    <message>
        <source>falha de comunicação com o controlador %1</source>
        <translation>falla de comunicación con el controlador %1</translation>
    </message>
    <message>
        <source>nenhum servidor de tags parametrizado</source>
        <translation>ningún servidor de tags configurado</translation>
    </message>
    <message>
        <source>Não foi possível conectar ao servidor de tags &quot;%1&quot;: %2.</source>
        <translation>No fue posible conectar al servidor de tags &quot;%1&quot;: %2.</translation>
    </message>
</context>
<context>
    <name>EstadoImpressora</name>
    <message>
        <source>sem papel</source>
        <translation>sin papel</translation>
    </message>
    <message>
        <source>sem ribbon</source>
        <translation>sin cinta</translation>
    </message>
    <message>
        <source>cabeça de impressão aberta</source>
        <translation>cabezal de impresión abierto</translation>
    </message>
    <message>
        <source>em pausa</source>
        <translation>en pausa</translation>
    </message>
    <message>
        <source>buffer de recepção cheio</source>
        <translation>búfer de recepción lleno</translation>
    </message>
    <message>
        <source>sem verificação de estado</source>
        <translation>sin verificación de estado</translation>
    </message>
    <message>
        <source>não respondeu ao pedido de estado</source>
        <translation>no respondió a la consulta de estado</translation>
    </message>
    <message>
        <source>pronta</source>
        <translation>lista</translation>
    </message>
    <message>
        <source>Impressora %1: %2. A etiqueta não foi impressa.</source>
        <translation>Impresora %1: %2. La etiqueta no fue impresa.</translation>
    </message>
</context>
<context>
    <name>F_Erro</name>
    <message>
        <source>Mensagem</source>
        <translation>Mensaje</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;Aceptar</translation>
    </message>
</context>
<context>
    <name>F_Global_Form5</name>
    <message>
        <source>&lt;Inserir um Título&gt;</source>
        <translation>&lt;Insertar un título&gt;</translation>
    </message>
</context>
<context>
    <name>F_MensagemPadrao</name>
    <message>
        <source>Mensagem</source>
        <translation>Mensaje</translation>
    </message>
    <message>
        <source>&amp;Sim</source>
        <translation>&amp;Sí</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>&amp;Não</source>
        <translation>&amp;No</translation>
    </message>
</context>
<context>
    <name>F_Preview</name>
    <message>
        <source>Visualização</source>
        <translation>Vista previa</translation>
    </message>
    <message>
        <source>Fechar a janela</source>
        <translation>Cerrar la ventana</translation>
    </message>
    <message>
        <source>&amp;Sair</source>
        <translation>&amp;Salir</translation>
    </message>
    <message>
        <source>Imprimir o relatório</source>
        <translation>Imprimir el informe</translation>
    </message>
    <message>
        <source>&amp;Imprime</source>
        <translation>&amp;Imprimir</translation>
    </message>
    <message>
        <source>Paginação</source>
        <translation>Paginación</translation>
    </message>
    <message>
        <source>Primeira página</source>
        <translation>Primera página</translation>
    </message>
    <message>
        <source>Página anterior</source>
        <translation>Página anterior</translation>
    </message>
    <message>
        <source>Ir para a página ...</source>
        <translation>Ir a la página ...</translation>
    </message>
    <message>
        <source>Próxima página</source>
        <translation>Página siguiente</translation>
    </message>
    <message>
        <source>Última página</source>
        <translation>Última página</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Largura da Página</source>
        <translation>Ancho de página</translation>
    </message>
    <message>
        <source>Página Inteira</source>
        <translation>Página completa</translation>
    </message>
    <message>
        <source>Tamanho Normal</source>
        <translation>Tamaño normal</translation>
    </message>
    <message>
        <source>10%</source>
        <translation>10%</translation>
    </message>
    <message>
        <source>25%</source>
        <translation>25%</translation>
    </message>
    <message>
        <source>50%</source>
        <translation>50%</translation>
    </message>
    <message>
        <source>75%</source>
        <translation>75%</translation>
    </message>
    <message>
        <source>100%</source>
        <translation>100%</translation>
    </message>
    <message>
        <source>150%</source>
        <translation>150%</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
</context>
<context>
    <name>F_ProcessarContabilizacaoInconsistencia</name>
    <message>
        <source>Inconsistências Contábeis</source>
        <translation>Inconsistencias contables</translation>
    </message>
    <message>
        <source>Imprimir o relatório</source>
        <translation>Imprimir el informe</translation>
    </message>
    <message>
        <source>&amp;Imprime</source>
        <translation>&amp;Imprimir</translation>
    </message>
</context>
<context>
    <name>F_Single_Form5</name>
    <message>
        <source>Fechar a tela</source>
        <translation>Cerrar la pantalla</translation>
    </message>
    <message>
        <source>&amp;Sair</source>
        <translation>&amp;Salir</translation>
    </message>
    <message>
        <source>Esc</source>
        <translation>Esc</translation>
    </message>
</context>
<context>
    <name>InconsistenciaModel</name>
    <message>
        <source>Empresa</source>
        <translation>Empresa</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Fecha</translation>
    </message>
    <message>
        <source>Chave</source>
        <translation>Clave</translation>
    </message>
    <message>
        <source>Espécie</source>
        <translation>Especie</translation>
    </message>
    <message>
        <source>Documento</source>
        <translation>Documento</translation>
    </message>
    <message>
        <source>Descrição</source>
        <translation>Descripción</translation>
    </message>
</context>
<context>
    <name>Mensagens</name>
    <message>
        <source>.:: Advertência ::.</source>
        <translation>.:: Advertencia ::.</translation>
    </message>
    <message>
        <source>Erro</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Informação</source>
        <translation>Información</translation>
    </message>
    <message>
        <source>Erro desconhecido</source>
        <translation>Error desconocido</translation>
    </message>
    <message>
        <source>Mensagem</source>
        <translation>Mensaje</translation>
    </message>
</context>
<context>
    <name>MonitorImpressoras</name>
    <message>
        <source>Impressora %1 não responde ao pedido de estado (~HS): as etiquetas seguem para ela sem verificar se tem papel, ribbon ou cabeça fechada.</source>
        <translation>La impresora %1 no responde a la consulta de estado (~HS): las etiquetas se le envían sin verificar si tiene papel, cinta o el cabezal cerrado.</translation>
    </message>
</context>
<context>
    <name>PainelLinha</name>
    <message>
        <source>Caixas por minuto na última hora</source>
        <translation>Cajas por minuto en la última hora</translation>
    </message>
    <message>
        <source>Boas</source>
        <translation>Buenas</translation>
    </message>
    <message>
        <source>Falhas</source>
        <translation>Fallas</translation>
    </message>
    <message>
        <source>Ritmo nominal</source>
        <translation>Ritmo nominal</translation>
    </message>
    <message>
        <source>Falhas do dia por código</source>
        <translation>Fallas del día por código</translation>
    </message>
    <message>
        <source>Caixas boas do dia</source>
        <translation>Cajas buenas del día</translation>
    </message>
    <message>
        <source>Tempo por caixa (ms)</source>
        <translation>Tiempo por caja (ms)</translation>
    </message>
    <message>
        <source>p50</source>
        <translation>p50</translation>
    </message>
    <message>
        <source>p95</source>
        <translation>p95</translation>
    </message>
    <message>
        <source>permitido</source>
        <translation>permitido</translation>
    </message>
    <message>
        <source>Produto</source>
        <translation>Producto</translation>
    </message>
    <message>
        <source>Descrição</source>
        <translation>Descripción</translation>
    </message>
    <message>
        <source>Caixas</source>
        <translation>Cajas</translation>
    </message>
    <message>
        <source>Líquido (kg)</source>
        <translation>Neto (kg)</translation>
    </message>
    <message>
        <source>Média (kg)</source>
        <translation>Promedio (kg)</translation>
    </message>
    <message>
        <source>Padrão (kg)</source>
        <translation>Estándar (kg)</translation>
    </message>
    <message>
        <source>Dif. (kg)</source>
        <translation>Dif. (kg)</translation>
    </message>
    <message>
        <source>Painel sem leitura: %1</source>
        <translation>Panel sin lectura: %1</translation>
    </message>
    <message>
        <source>Boas %1</source>
        <translation>Buenas %1</translation>
    </message>
    <message>
        <source>Falhas %1</source>
        <translation>Fallas %1</translation>
    </message>
    <message>
        <source>Caixas boas do dia: %1%</source>
        <translation>Cajas buenas del día: %1%</translation>
    </message>
    <message>
        <source>Caixas boas do dia: sem registros</source>
        <translation>Cajas buenas del día: sin registros</translation>
    </message>
    <message>
        <source>Tempo da estação por caixa: p50 %1 ms, p95 %2 ms (últimas %3 caixas).</source>
        <translation>Tiempo de la estación por caja: p50 %1 ms, p95 %2 ms (últimas %3 cajas).</translation>
    </message>
    <message>
        <source>Tempo da estação por caixa: nenhuma caixa ainda.</source>
        <translation>Tiempo de la estación por caja: ninguna caja todavía.</translation>
    </message>
    <message>
        <source>O ritmo nominal (%1 caixas/min) permite %2 ms por caixa.</source>
        <translation>El ritmo nominal (%1 cajas/min) permite %2 ms por caja.</translation>
    </message>
    <message>
        <source>A linha não tem ritmo nominal.</source>
        <translation>La línea no tiene ritmo nominal.</translation>
    </message>
    <message>
        <source>(sem produto)</source>
        <translation>(sin producto)</translation>
    </message>
</context>
<context>
    <name>Perifericos</name>
    <message>
        <source>Porta de Comunicação parametrizada &quot;%1&quot; não existe ou está indisponível.</source>
        <translation>El puerto de comunicación configurado &quot;%1&quot; no existe o no está disponible.</translation>
    </message>
    <message>
        <source>Dispositivo desconhecido.</source>
        <translation>Dispositivo desconocido.</translation>
    </message>
    <message>
        <source>Entre em contato com o suporte técnico!</source>
        <translation>¡Póngase en contacto con el soporte técnico!</translation>
    </message>
    <message>
        <source>Aviso</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>Atenção! Balança não localizada! Verifique se a Balança está ligada e conectada na Estação de Trabalho!!</source>
        <translation>¡Atención! ¡Balanza no encontrada! ¡¡Verifique que la balanza esté encendida y conectada a la estación de trabajo!!</translation>
    </message>
    <message>
        <source>Porta de Comunicação parametrizada &quot;%1:%2&quot; não existe ou está indisponível.</source>
        <translation>El puerto de comunicación configurado &quot;%1:%2&quot; no existe o no está disponible.</translation>
    </message>
    <message>
        <source>dispositivo desligado</source>
        <translation>dispositivo desconectado</translation>
    </message>
</context>
<context>
    <name>ProducaoAutomatizada</name>
    <message>
        <source>Data/hora do servidor é muito diferente do computador local.</source>
        <translation>La fecha/hora del servidor es muy diferente a la del ordenador local.</translation>
    </message>
    <message>
        <source>Aviso</source>
        <translation>Aviso</translation>
    </message>
</context>
<context>
    <name>ReportViewer</name>
    <message>
        <source>Gerando o relatório...</source>
        <translation>Generando el informe...</translation>
    </message>
    <message>
        <source>Página %1 de %2</source>
        <translation>Página %1 de %2</translation>
    </message>
</context>
<context>
    <name>SaidaImpressora</name>
    <message>
        <source>Problemas ao abrir conexão com a porta %1 da impressora !</source>
        <translation>¡Problemas al abrir la conexión con el puerto %1 de la impresora!</translation>
    </message>
    <message>
        <source>Problemas ao abrir a porta %1 da impressora !</source>
        <translation>¡Problemas al abrir el puerto %1 de la impresora!</translation>
    </message>
    <message>
        <source>Problemas ao enviar dados para a impressora !</source>
        <translation>¡Problemas al enviar datos a la impresora!</translation>
    </message>
    <message>
        <source>Problemas ao fechar a conexão com a impressora !</source>
        <translation>¡Problemas al cerrar la conexión con la impresora!</translation>
    </message>
    <message>
        <source>Problemas ao ler o arquivo de impressão &quot;%1&quot;!</source>
        <translation>¡Problemas al leer el archivo de impresión &quot;%1&quot;!</translation>
    </message>
    <message>
        <source>Código Técnico do Erro =&gt; %1</source>
        <translation>Código técnico del error =&gt; %1</translation>
    </message>
    <message>
        <source>Impressora Padrão não localizada !<byte value="xd"/>Caso não exista impressora Padrão Instale uma ou use impressão diretamente para porta da Impressora selecionando por exemplo a porta &quot;LPT1&quot;!</source>
        <translation>¡Impresora predeterminada no encontrada!<byte value="xd"/>Si no existe una impresora predeterminada, instale una o imprima directamente al puerto de la impresora seleccionando, por ejemplo, el puerto &quot;LPT1&quot;!</translation>
    </message>
    <message>
        <source>Problemas ao adicionar a impressão na fila de Impressão!</source>
        <translation>¡Problemas al agregar la impresión a la cola de impresión!</translation>
    </message>
    <message>
        <source>Problemas ao escalonar impressão na fila de Impressão!</source>
        <translation>¡Problemas al programar la impresión en la cola de impresión!</translation>
    </message>
    <message>
        <source>Problemas ao transferir dados da impressão para fila de Impressão!</source>
        <translation>¡Problemas al transferir los datos de impresión a la cola de impresión!</translation>
    </message>
</context>
<context>
    <name>TF_Erro</name>
    <message>
        <source>Copiar informações técnicas</source>
        <translation>Copiar información técnica</translation>
    </message>
    <message>
        <source>Fechar</source>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>TF_PesquisaGlobal</name>
    <message>
        <source>Modo de Pesquisa:</source>
        <translation>Modo de búsqueda:</translation>
    </message>
    <message>
        <source>Conteúdo</source>
        <translation>Contenido</translation>
    </message>
    <message>
        <source>Considera o conteúdo do campo para executar a pesquisa</source>
        <translation>Busca en todo el contenido del campo</translation>
    </message>
    <message>
        <source>Iniciado por</source>
        <translation>Empieza por</translation>
    </message>
    <message>
        <source>Considera o início do campo para executar a pesquisa</source>
        <translation>Busca por el inicio del campo</translation>
    </message>
    <message>
        <source>Finalizado por</source>
        <translation>Termina en</translation>
    </message>
    <message>
        <source>Considera o final do campo para executar a pesquisa</source>
        <translation>Busca por el final del campo</translation>
    </message>
    <message>
        <source>Erro no filtro!</source>
        <translation>¡Error en el filtro!</translation>
    </message>
</context>
<context>
    <name>TF_PesquisaGlobal5Report</name>
    <message>
        <source>Localiza um registro</source>
        <translation>Localiza un registro</translation>
    </message>
    <message>
        <source>Ativos</source>
        <translation>Activos</translation>
    </message>
    <message>
        <source>Inativos</source>
        <translation>Inactivos</translation>
    </message>
    <message>
        <source>Selecionar Todos</source>
        <translation>Seleccionar todos</translation>
    </message>
    <message>
        <source>Desmarcar Todos</source>
        <translation>Desmarcar todos</translation>
    </message>
    <message>
        <source>Inverter Seleção</source>
        <translation>Invertir selección</translation>
    </message>
    <message>
        <source>Informe uma das situações, &quot;Ativo&quot; ou &quot;Inativo&quot; !</source>
        <translation>¡Indique una de las situaciones, &quot;Activo&quot; o &quot;Inactivo&quot;!</translation>
    </message>
</context>
<context>
    <name>TF_Preview</name>
    <message>
        <source>Imprime</source>
        <translation>Imprimir</translation>
    </message>
    <message>
        <source>Ir para página ...</source>
        <translation>Ir a la página ...</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Sair</source>
        <translation>Salir</translation>
    </message>
</context>
<context>
    <name>TF_ProcessarContabilizacaoInconsistencia</name>
    <message>
        <source>Relação Inconsistências Contabilização</source>
        <translation>Relación de inconsistencias de contabilización</translation>
    </message>
    <message>
        <source>Empresa:</source>
        <translation>Empresa:</translation>
    </message>
    <message>
        <source>Período:</source>
        <translation>Período:</translation>
    </message>
    <message>
        <source>Empresa</source>
        <translation>Empresa</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Fecha</translation>
    </message>
    <message>
        <source>Chave</source>
        <translation>Clave</translation>
    </message>
    <message>
        <source>Espécie</source>
        <translation>Especie</translation>
    </message>
    <message>
        <source>Documento</source>
        <translation>Documento</translation>
    </message>
    <message>
        <source>Descrição</source>
        <translation>Descripción</translation>
    </message>
    <message>
        <source>Emissão:</source>
        <translation>Emisión:</translation>
    </message>
    <message>
        <source>Pag.: %1</source>
        <translation>Pág.: %1</translation>
    </message>
</context>
<context>
    <name>TF_ProducaoAutomatizada</name>
    <message>
        <source>Produção Automática - Asuan</source>
        <translation>Producción automática - Asuan</translation>
    </message>
    <message>
        <source>Linha de Produção</source>
        <translation>Línea de producción</translation>
    </message>
    <message>
        <source>Data de Produção</source>
        <translation>Fecha de producción</translation>
    </message>
    <message>
        <source>Estação de Trabalho</source>
        <translation>Estación de trabajo</translation>
    </message>
    <message>
        <source>Iniciar</source>
        <translation>Iniciar</translation>
    </message>
    <message>
        <source>dd/MM/yyyy</source>
        <translation>dd/MM/yyyy</translation>
    </message>
    <message>
        <source>Parado</source>
        <translation>Detenido</translation>
    </message>
    <message>
        <source>Ping</source>
        <translation>Ping</translation>
    </message>
    <message>
        <source>Button2</source>
        <translation>Button2</translation>
    </message>
    <message>
        <source>Atualiza Informações</source>
        <translation>Actualiza la información</translation>
    </message>
    <message>
        <source>Tabela de Erros PLC/ERP</source>
        <translation>Tabla de errores PLC/ERP</translation>
    </message>
    <message>
        <source>Legendas:</source>
        <translation>Leyendas:</translation>
    </message>
    <message>
        <source>Erros gerais</source>
        <translation>Errores generales</translation>
    </message>
    <message>
        <source>Caixa já utilizada</source>
        <translation>Caja ya utilizada</translation>
    </message>
    <message>
        <source>F10</source>
        <translation>F10</translation>
    </message>
    <message>
        <source>- Parar Automação Asuan</source>
        <translation>- Detener automatización Asuan</translation>
    </message>
    <message>
        <source>Monitorar</source>
        <translation>Monitorear</translation>
    </message>
    <message>
        <source>Reiniciar Processo Automaticamente</source>
        <translation>Reiniciar el proceso automáticamente</translation>
    </message>
    <message>
        <source>Parar</source>
        <translation>Detener</translation>
    </message>
    <message>
        <source>Produção Automática - Conexão Balança/Leitor Serial</source>
        <translation>Producción automática - Conexión balanza/lector serie</translation>
    </message>
    <message>
        <source>Aguardando iniciar o processo...</source>
        <translation>Esperando el inicio del proceso...</translation>
    </message>
    <message>
        <source>Linha de produção %1 não disponível para início automático.</source>
        <translation>Línea de producción %1 no disponible para inicio automático.</translation>
    </message>
    <message>
        <source>Aguardando a pesagem...</source>
        <translation>Esperando el pesaje...</translation>
    </message>
    <message>
        <source>Pare a estação antes de fechar.</source>
        <translation>Detenga la estación antes de cerrar.</translation>
    </message>
    <message>
        <source>Etiqueta da caixa %1</source>
        <translation>Etiqueta de la caja %1</translation>
    </message>
    <message>
        <source>Etiqueta de erro do registro %1</source>
        <translation>Etiqueta de error del registro %1</translation>
    </message>
    <message>
        <source>Esta etiqueta não é ZPL (layout de registros em texto): não há imagem para mostrar.</source>
        <translation>Esta etiqueta no es ZPL (layout de registros en texto): no hay imagen para mostrar.</translation>
    </message>
    <message>
        <source>estado ainda não consultado</source>
        <translation>estado aún no consultado</translation>
    </message>
    <message>
        <source>Impressora %1: %2</source>
        <translation>Impresora %1: %2</translation>
    </message>
    <message>
        <source>Parado: sem conexão com o banco de dados</source>
        <translation>Detenido: sin conexión con la base de datos</translation>
    </message>
    <message>
        <source>Ligação perdida: %1. Nova tentativa em %2 s.</source>
        <translation>Conexión perdida: %1. Nuevo intento en %2 s.</translation>
    </message>
    <message>
        <source>Ligação restabelecida.</source>
        <translation>Conexión restablecida.</translation>
    </message>
    <message>
        <source>Painel da linha</source>
        <translation>Panel de la línea</translation>
    </message>
    <message>
        <source>Impressora %1: estado não consultado (não é de rede)</source>
        <translation>Impresora %1: estado no consultado (no es de red)</translation>
    </message>
</context>
<context>
    <name>TGeraEtiquetaTesteira</name>
    <message>
        <source>Etiquetas : 1 de %1</source>
        <translation>Etiquetas : 1 de %1</translation>
    </message>
    <message>
        <source>Etiquetas Impressas: %1 de %2</source>
        <translation>Etiquetas impresas: %1 de %2</translation>
    </message>
    <message>
        <source>Problemas com a impressão da Etiqueta Pallet!</source>
        <translation>¡Problemas con la impresión de la etiqueta de pallet!</translation>
    </message>
    <message>
        <source>Verifique a existência do Layout Informado(%1)!</source>
        <translation>¡Verifique que exista el layout informado(%1)!</translation>
    </message>
    <message>
        <source>O Layout Informado(%1) encontra-se inativo! Por favor, verifique!</source>
        <translation>¡El layout informado(%1) está inactivo! ¡Por favor, verifique!</translation>
    </message>
    <message>
        <source>Etiqueta não impressa, faça a pesagem novamente.Layout (%1) ! Parametros: %2Total parametros: %3</source>
        <translation>Etiqueta no impresa, haga el pesaje de nuevo. Layout (%1) ! Parámetros: %2Total de parámetros: %3</translation>
    </message>
    <message>
        <source>Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !</source>
        <translation>Error al imprimir la etiqueta. ¡Verifique el layout de impresión!</translation>
    </message>
    <message>
        <source>Problemas ao gerar Etiqueta Testeira! </source>
        <translation>¡Problemas al generar la etiqueta de caja! </translation>
    </message>
    <message>
        <source>Rastreabilidade Ativada para esta OP!</source>
        <translation>¡Trazabilidad activada para esta OP!</translation>
    </message>
    <message>
        <source>Quantidade de Peças informada (%1) ultrapassou a quantidade restante possível(%2) em Relação a Matéria Prima que Entrou na Produção!</source>
        <translation>¡La cantidad de piezas informada (%1) superó la cantidad restante posible (%2) en relación con la materia prima que entró en la producción!</translation>
    </message>
    <message>
        <source>É necessário parametrizar o Código de Fábrica no Cadastro de Linhas de Produção! Linha código =&gt; %1</source>
        <translation>¡Es necesario configurar el código de fábrica en el registro de líneas de producción! Línea código =&gt; %1</translation>
    </message>
    <message>
        <source>Data de Produção(%1) inválida!!</source>
        <translation>¡¡Fecha de producción(%1) inválida!!</translation>
    </message>
    <message>
        <source>A maior data possível setada nos parâmetros de Materiais (parâmetro &quot;Dias Futuro Estoque&quot;) é %1.</source>
        <translation>La mayor fecha posible configurada en los parámetros de Materiales (parámetro &quot;Días Futuro Stock&quot;) es %1.</translation>
    </message>
    <message>
        <source>Altere o parâmetro ou modifique a data de produção na Ordem de Produção.</source>
        <translation>Cambie el parámetro o modifique la fecha de producción en la orden de producción.</translation>
    </message>
    <message>
        <source>Data de Validade(%1) inválida!!</source>
        <translation>¡¡Fecha de vencimiento(%1) inválida!!</translation>
    </message>
    <message>
        <source>Ordem de Produção não Iniciada pelo Controle de Produção!</source>
        <translation>¡Orden de producción no iniciada por el control de producción!</translation>
    </message>
    <message>
        <source>Rendimento ativado!!!</source>
        <translation>¡¡¡Rendimiento activado!!!</translation>
    </message>
    <message>
        <source>Produto %1 não possui &quot;parâmetro de rendimento&quot; cadastrado.</source>
        <translation>El producto %1 no tiene &quot;parámetro de rendimiento&quot; registrado.</translation>
    </message>
    <message>
        <source>Processo abortado!</source>
        <translation>¡Proceso abortado!</translation>
    </message>
    <message>
        <source>Atenção! Saldo a produzir insuficiente! Quantidade recepcionada: %1 Kg, Quantidade Produzida %2 Kg. Ordem de Recebimento %3 de %4 ID. Rastreio: %5</source>
        <translation>¡Atención! ¡Saldo a producir insuficiente! Cantidad recibida: %1 Kg, cantidad producida %2 Kg. Orden de recepción %3 de %4 ID. Rastreo: %5</translation>
    </message>
    <message>
        <source>Ordem de Produção não informada!</source>
        <translation>¡Orden de producción no informada!</translation>
    </message>
    <message>
        <source>É necessário Informar!</source>
        <translation>¡Es necesario informarla!</translation>
    </message>
    <message>
        <source>Informe o Lote!</source>
        <translation>¡Informe el lote!</translation>
    </message>
    <message>
        <source>Informe o Produto!</source>
        <translation>¡Informe el producto!</translation>
    </message>
    <message>
        <source>Informe a Quantidade de Peças!</source>
        <translation>¡Informe la cantidad de piezas!</translation>
    </message>
    <message>
        <source>Tara inválida, não pode ser negativa!</source>
        <translation>¡Tara inválida, no puede ser negativa!</translation>
    </message>
    <message>
        <source>Peso inválido!</source>
        <translation>¡Peso inválido!</translation>
    </message>
    <message>
        <source>Peso 0(zerado)!</source>
        <translation>¡Peso 0 (en cero)!</translation>
    </message>
    <message>
        <source>Quantidade inferior à quantidade mínima exigida para cada caixa!</source>
        <translation>¡Cantidad inferior a la cantidad mínima exigida para cada caja!</translation>
    </message>
    <message>
        <source>( Mínimo: %1 )</source>
        <translation>( Mínimo: %1 )</translation>
    </message>
    <message>
        <source>Quantidade superior à quantidade máxima permitida para cada caixa! ( Máximo: %1 )</source>
        <translation>¡Cantidad superior a la cantidad máxima permitida para cada caja! ( Máximo: %1 )</translation>
    </message>
    <message>
        <source>Item em Pausa!</source>
        <translation>¡Ítem en pausa!</translation>
    </message>
    <message>
        <source>Item já concluído!</source>
        <translation>¡Ítem ya concluido!</translation>
    </message>
    <message>
        <source>Operação não permitida! Já existe lançamento de produção manual para este produto %1 e OP %2 !</source>
        <translation>¡Operación no permitida! ¡Ya existe un registro de producción manual para este producto %1 y OP %2!</translation>
    </message>
    <message>
        <source>Idioma não cadastrado para o produto selecionado!</source>
        <translation>¡Idioma no registrado para el producto seleccionado!</translation>
    </message>
    <message>
        <source>Deve estar entre %1 e %2</source>
        <translation>Debe estar entre %1 y %2</translation>
    </message>
</context>
<context>
    <name>TListaErros</name>
    <message>
        <source>Não leitura de pré-etiqueta na balança</source>
        <translation>Pre-etiqueta no leída en la balanza</translation>
    </message>
    <message>
        <source>Não leitura de peso na balança</source>
        <translation>Peso no leído en la balanza</translation>
    </message>
    <message>
        <source>Peso fora do range ou diferente com o primário</source>
        <translation>Peso fuera de rango o diferente del primario</translation>
    </message>
    <message>
        <source>Código não gerado no encaixotamento (Caixa não existe)</source>
        <translation>Código no generado en el encajonado (la caja no existe)</translation>
    </message>
    <message>
        <source>Código com etiqueta de caixa gerada (Caixa já utilizada)</source>
        <translation>Código con etiqueta de caja ya generada (caja ya utilizada)</translation>
    </message>
    <message>
        <source>Código sem ordem de produção</source>
        <translation>Código sin orden de producción</translation>
    </message>
    <message>
        <source>Peso médio não coincide com pesagem</source>
        <translation>El peso medio no coincide con el pesaje</translation>
    </message>
    <message>
        <source>Peso abaixo do permitido</source>
        <translation>Peso por debajo del permitido</translation>
    </message>
    <message>
        <source>Peso acima do permitido</source>
        <translation>Peso por encima del permitido</translation>
    </message>
    <message>
        <source>ERROR_0010: Não leitura de quantidade de peças</source>
        <translation>ERROR_0010: Cantidad de piezas no leída</translation>
    </message>
    <message>
        <source>Quantidade de peças abaixo do permitido</source>
        <translation>Cantidad de piezas por debajo de la permitida</translation>
    </message>
    <message>
        <source>Quantidade de peças acima do permitido</source>
        <translation>Cantidad de piezas por encima de la permitida</translation>
    </message>
    <message>
        <source>Quantidade de OP acima do permitido</source>
        <translation>Cantidad de la OP por encima de la permitida</translation>
    </message>
    <message>
        <source>Linha de produção não está ativa ou não pertence a linha automática</source>
        <translation>La línea de producción no está activa o no es una línea automática</translation>
    </message>
    <message>
        <source>Utilização de peso padrão fora do limite mínimo e máximo permitidos</source>
        <translation>Peso estándar fuera de los límites mínimo y máximo permitidos</translation>
    </message>
    <message>
        <source>Item já concluído!</source>
        <translation>¡Ítem ya concluido!</translation>
    </message>
    <message>
        <source>Quantidade de peça informada ultrapassou a quantidade restante possível em relação a matéria prima que entrou na produção!</source>
        <translation>¡La cantidad de piezas informada superó la cantidad restante posible según la materia prima que entró en la producción!</translation>
    </message>
    <message>
        <source>Coleta de amostra não realizada!</source>
        <translation>¡Recolección de muestra no realizada!</translation>
    </message>
    <message>
        <source>Layout de etiqueta com diferença no tamanho de caracteres permitidos.</source>
        <translation>Diseño de etiqueta con diferencia en la cantidad de caracteres permitidos.</translation>
    </message>
    <message>
        <source>Caixa selecionada para Coleta de Amostra.</source>
        <translation>Caja seleccionada para recolección de muestra.</translation>
    </message>
    <message>
        <source>O.P já atingiu a quantidade de peso programada para este produto.</source>
        <translation>La O.P ya alcanzó el peso programado para este producto.</translation>
    </message>
    <message>
        <source>Falta pesar o restante da O.P</source>
        <translation>Falta pesar el resto de la O.P</translation>
    </message>
    <message>
        <source>Erro na impressão da etiqueta testeira</source>
        <translation>Error al imprimir la etiqueta frontal</translation>
    </message>
    <message>
        <source>Erro ao montar estrutura de leitura: Quantidade de tag&apos;s divergente</source>
        <translation>Error al armar la estructura de lectura: cantidad de tags divergente</translation>
    </message>
    <message>
        <source>Erro ao buscar nomes da tag&apos;s na tabela de parâmetros</source>
        <translation>Error al buscar los nombres de los tags en la tabla de parámetros</translation>
    </message>
    <message>
        <source>Tag referente ao servidor divergente ou não parametrizada</source>
        <translation>Tag del servidor divergente o no configurado</translation>
    </message>
    <message>
        <source>Tag referente ao identificador de leitura divergente ou não parametrizada</source>
        <translation>Tag del identificador de lectura divergente o no configurado</translation>
    </message>
    <message>
        <source>Tag referente aos dados da balança divergente ou não parametrizada</source>
        <translation>Tag de los datos de la balanza divergente o no configurado</translation>
    </message>
    <message>
        <source>Tag referente a confirmação de leitura divergente ou não parametrizada</source>
        <translation>Tag de confirmación de lectura divergente o no configurado</translation>
    </message>
    <message>
        <source>Erro geral</source>
        <translation>Error general</translation>
    </message>
    <message>
        <source>Tabela de Erros do PLC / ERP</source>
        <translation>Tabla de errores del PLC / ERP</translation>
    </message>
    <message>
        <source>Código DataMatrix</source>
        <translation>Código DataMatrix</translation>
    </message>
    <message>
        <source>Descrição do Erro</source>
        <translation>Descripción del error</translation>
    </message>
    <message>
        <source>Página %1 de %2</source>
        <translation>Página %1 de %2</translation>
    </message>
</context>
<context>
    <name>TModeloGradeProducao</name>
    <message>
        <source>Registro</source>
        <translation>Registro</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>Produto</source>
        <translation>Producto</translation>
    </message>
    <message>
        <source>Descrição</source>
        <translation>Descripción</translation>
    </message>
    <message>
        <source>Peso Bruto</source>
        <translation>Peso bruto</translation>
    </message>
    <message>
        <source>Tara</source>
        <translation>Tara</translation>
    </message>
    <message>
        <source>Peso Liquido</source>
        <translation>Peso neto</translation>
    </message>
    <message>
        <source>Qtd</source>
        <translation>Cant.</translation>
    </message>
    <message>
        <source>OP</source>
        <translation>OP</translation>
    </message>
    <message>
        <source>Número</source>
        <translation>Número</translation>
    </message>
    <message>
        <source>Mensagem</source>
        <translation>Mensaje</translation>
    </message>
</context>
<context>
    <name>TPesquisaBase</name>
    <message>
        <source>&amp;Pesquisar</source>
        <translation>&amp;Buscar</translation>
    </message>
    <message>
        <source>&amp;Localizar</source>
        <translation>&amp;Localizar</translation>
    </message>
    <message>
        <source>Pesquisa </source>
        <translation>Búsqueda </translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;Aceptar</translation>
    </message>
    <message>
        <source>&amp;Cancela</source>
        <translation>&amp;Cancelar</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancela</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>&amp;Maiúsculas</source>
        <translation>&amp;Mayúsculas</translation>
    </message>
    <message>
        <source>Mi&amp;núsculas</source>
        <translation>Mi&amp;núsculas</translation>
    </message>
    <message>
        <source>&amp;Idêntico</source>
        <translation>&amp;Idéntico</translation>
    </message>
    <message>
        <source>Contendo</source>
        <translation>Contiene</translation>
    </message>
    <message>
        <source>Iniciado</source>
        <translation>Empieza por</translation>
    </message>
    <message>
        <source>Finalizado</source>
        <translation>Termina en</translation>
    </message>
</context>
<context>
    <name>TThreadLeitura</name>
    <message>
        <source>Executando Processo...</source>
        <translation>Ejecutando el proceso...</translation>
    </message>
    <message>
        <source>Lendo Peso...</source>
        <translation>Leyendo el peso...</translation>
    </message>
    <message>
        <source>Validando Retorno Server Aplipack...</source>
        <translation>Validando la respuesta del servidor Aplipack...</translation>
    </message>
    <message>
        <source>Erro</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Erro na Rotina de Pesagem Genérica. Erro:</source>
        <translation>Error en la rutina de pesaje genérica. Error:</translation>
    </message>
    <message>
        <source>Mensagem da etiqueta da caixa %1 fechada pelo operador</source>
        <translation>Mensaje de la etiqueta de la caja %1 cerrado por el operador</translation>
    </message>
    <message>
        <source>não identificado</source>
        <translation>no identificado</translation>
    </message>
    <message>
        <source>nenhuma</source>
        <translation>ninguna</translation>
    </message>
    <message>
        <source>Linha aguardando o operador: caixa %1 (pré-etiqueta %2), produto %3, layout %4, impressora %5: %6</source>
        <translation>Línea esperando al operador: caja %1 (pre-etiqueta %2), producto %3, diseño %4, impresora %5: %6</translation>
    </message>
    <message>
        <source>Aguardando o operador: mensagem da etiqueta da caixa %1</source>
        <translation>Esperando al operador: mensaje de la etiqueta de la caja %1</translation>
    </message>
    <message>
        <source>Etiqueta de erro da caixa %1 não impressa: %2</source>
        <translation>Etiqueta de error de la caja %1 no impresa: %2</translation>
    </message>
    <message>
        <source>Tag %1 (%2) não recebeu &quot;%3&quot;: %4</source>
        <translation>El tag %1 (%2) no recibió &quot;%3&quot;: %4</translation>
    </message>
    <message>
        <source>Conexão de %1 recusada: o equipamento da linha é %2</source>
        <translation>Conexión de %1 rechazada: el equipo de la línea es %2</translation>
    </message>
    <message>
        <source>Não foi possível abrir a porta de comunicação &quot;</source>
        <translation>No fue posible abrir el puerto de comunicación &quot;</translation>
    </message>
    <message>
        <source>Aviso</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>ATENÇÃO! Não existem balanças parametrizadas. Por favor verifique.</source>
        <translation>¡ATENCIÓN! No hay balanzas configuradas. Por favor, verifique.</translation>
    </message>
    <message>
        <source>ATENÇÃO! Terminal sem porta serial configurada. Por favor verifique.</source>
        <translation>¡ATENCIÓN! Terminal sin puerto serie configurado. Por favor, verifique.</translation>
    </message>
    <message>
        <source>Balança de rede &quot;%1&quot;: %2</source>
        <translation>Balanza de red &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>ERP Disponível - Aguardando Retorno Server Aplipack...</source>
        <translation>ERP disponible - Esperando respuesta del servidor Aplipack...</translation>
    </message>
    <message>
        <source>ERP Disponível - Aguardando...</source>
        <translation>ERP disponible - Esperando...</translation>
    </message>
    <message>
        <source>Equipamento %1 conectado</source>
        <translation>Equipo %1 conectado</translation>
    </message>
    <message>
        <source>Equipamento %1 desconectado</source>
        <translation>Equipo %1 desconectado</translation>
    </message>
    <message>
        <source>leitor %1 (%2)</source>
        <translation>lector %1 (%2)</translation>
    </message>
    <message>
        <source>balança %1 (%2)</source>
        <translation>balanza %1 (%2)</translation>
    </message>
    <message>
        <source>servidor Aplipack %1:%2</source>
        <translation>servidor Aplipack %1:%2</translation>
    </message>
    <message>
        <source>balança de rede %1:%2</source>
        <translation>balanza de red %1:%2</translation>
    </message>
    <message>
        <source>porta %1 da estação</source>
        <translation>puerto %1 de la estación</translation>
    </message>
    <message>
        <source>leitor %1</source>
        <translation>lector %1</translation>
    </message>
    <message>
        <source>balança %1</source>
        <translation>balanza %1</translation>
    </message>
    <message>
        <source>Caixa não gravada no banco de dados nem no arquivo local: %1</source>
        <translation>Caja no grabada en la base de datos ni en el archivo local: %1</translation>
    </message>
    <message>
        <source>Caixa não gravada no banco de dados; guardada em %1: %2</source>
        <translation>Caja no grabada en la base de datos; guardada en %1: %2</translation>
    </message>
    <message>
        <source>controlador de tags %1</source>
        <translation>controlador de tags %1</translation>
    </message>
    <message>
        <source>Caixa %1 (pré-etiqueta %2) enviada de novo pela linha: já etiquetada, é respondida sem nova etiqueta.</source>
        <translation>Caja %1 (preetiqueta %2) enviada de nuevo por la línea: ya etiquetada, se responde sin nueva etiqueta.</translation>
    </message>
    <message>
        <source>Caixa %1 (pré-etiqueta %2) enviada de novo pela linha: registrada sem etiqueta confirmada, a etiqueta é impressa.</source>
        <translation>Caja %1 (preetiqueta %2) enviada de nuevo por la línea: registrada sin etiqueta confirmada, se imprime la etiqueta.</translation>
    </message>
    <message>
        <source>Caixa %1 (pré-etiqueta %2) registrada sem etiqueta confirmada: a estação parou. A etiqueta é impressa de novo.</source>
        <translation>Caja %1 (preetiqueta %2) registrada sin etiqueta confirmada: la estación se detuvo. La etiqueta se imprime de nuevo.</translation>
    </message>
    <message>
        <source>Etiqueta da caixa %1 (pré-etiqueta %2) não impressa: será impressa quando a linha enviar a caixa de novo.</source>
        <translation>Etiqueta de la caja %1 (preetiqueta %2) no impresa: se imprimirá cuando la línea envíe la caja de nuevo.</translation>
    </message>
    <message>
        <source>Parada durante a pesagem: a caixa da pré-etiqueta %1 foi abandonada, sem registro. Passe-a novamente.</source>
        <translation>Parada durante el pesaje: la caja de la preetiqueta %1 fue abandonada, sin registro. Vuelva a pasarla.</translation>
    </message>
    <message>
        <source>Etiqueta da caixa %1 não impressa: %2</source>
        <translation>Etiqueta de la caja %1 no impresa: %2</translation>
    </message>
    <message>
        <source>Quadro não processado (%1): %2</source>
        <translation>Trama no procesada (%1): %2</translation>
    </message>
</context>
</TS>
