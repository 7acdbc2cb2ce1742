<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="pt_BR">
<context>
    <name>BibliotecaTags</name>
    <message>
        <source>a tag não existe no mapa de tags do controlador %1</source>
        <translation>the tag is not in the tag map of controller %1</translation>
    </message>
    <message>
        <source>o valor não cabe numa tag do controlador %1</source>
        <translation>the value does not fit a tag of controller %1</translation>
    </message>
    <message>
        <source>o controlador %1 recusou o pedido</source>
        <translation>controller %1 refused the request</translation>
    </message>
    <message>
        <source>servidor de tags &quot;%1&quot; inválido ou mapa de tags ausente</source>
        <translation>invalid tag server &quot;%1&quot; or missing tag map</translation>
    </message>
    <message>
        <source>o controlador %1 recusou a conexão</source>
        <translation>controller %1 refused the connection</translation>
    </message>
    <message>
        <source>o controlador %1 não respondeu a tempo</source>
        <translation>controller %1 did not answer in time</translation>
    </message>
    <message>
        <source>o controlador %1 está inacessível pela rede</source>
        <translation>controller %1 cannot be reached over the network</translation>
    </message>
    <message>
        <source>a conexão com o controlador %1 caiu</source>
        <translation>the connection to controller %1 was lost</translation>
    </message>
    <message>
        <source>falha de comunicação com o controlador %1</source>
        <translation>communication failure with controller %1</translation>
    </message>
    <message>
        <source>nenhum servidor de tags parametrizado</source>
        <translation>no tag server configured</translation>
    </message>
    <message>
        <source>Não foi possível conectar ao servidor de tags &quot;%1&quot;: %2.</source>
        <translation>Could not connect to tag server &quot;%1&quot;: %2.</translation>
    </message>
</context>
<context>
    <name>EstadoImpressora</name>
    <message>
        <source>sem papel</source>
        <translation>out of paper</translation>
    </message>
    <message>
        <source>sem ribbon</source>
        <translation>out of ribbon</translation>
    </message>
    <message>
        <source>cabeça de impressão aberta</source>
        <translation>print head open</translation>
    </message>
    <message>
        <source>em pausa</source>
        <translation>paused</translation>
    </message>
    <message>
        <source>buffer de recepção cheio</source>
        <translation>receive buffer full</translation>
    </message>
    <message>
        <source>sem verificação de estado</source>
        <translation>no status check</translation>
    </message>
    <message>
        <source>não respondeu ao pedido de estado</source>
        <translation>did not answer the status request</translation>
    </message>
    <message>
        <source>pronta</source>
        <translation>ready</translation>
    </message>
    <message>
        <source>Impressora %1: %2. A etiqueta não foi impressa.</source>
        <translation>Printer %1: %2. The label was not printed.</translation>
    </message>
</context>
<context>
    <name>F_Erro</name>
    <message>
        <source>Mensagem</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
</context>
<context>
    <name>F_Global_Form5</name>
    <message>
        <source>&lt;Inserir um Título&gt;</source>
        <translation>&lt;Insert a title&gt;</translation>
    </message>
</context>
<context>
    <name>F_MensagemPadrao</name>
    <message>
        <source>Mensagem</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>&amp;Sim</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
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
        <translation>Preview</translation>
    </message>
    <message>
        <source>Fechar a janela</source>
        <translation>Close the window</translation>
    </message>
    <message>
        <source>&amp;Sair</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>Imprimir o relatório</source>
        <translation>Print the report</translation>
    </message>
    <message>
        <source>&amp;Imprime</source>
        <translation>&amp;Print</translation>
    </message>
    <message>
        <source>Paginação</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>Primeira página</source>
        <translation>First page</translation>
    </message>
    <message>
        <source>Página anterior</source>
        <translation>Previous page</translation>
    </message>
    <message>
        <source>Ir para a página ...</source>
        <translation>Go to page ...</translation>
    </message>
    <message>
        <source>Próxima página</source>
        <translation>Next page</translation>
    </message>
    <message>
        <source>Última página</source>
        <translation>Last page</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Largura da Página</source>
        <translation>Page Width</translation>
    </message>
    <message>
        <source>Página Inteira</source>
        <translation>Whole Page</translation>
    </message>
    <message>
        <source>Tamanho Normal</source>
        <translation>Normal Size</translation>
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
        <translation>Accounting Inconsistencies</translation>
    </message>
    <message>
        <source>Imprimir o relatório</source>
        <translation>Print the report</translation>
    </message>
    <message>
        <source>&amp;Imprime</source>
        <translation>&amp;Print</translation>
    </message>
</context>
<context>
    <name>F_Single_Form5</name>
    <message>
        <source>Fechar a tela</source>
        <translation>Close the screen</translation>
    </message>
    <message>
        <source>&amp;Sair</source>
        <translation>E&amp;xit</translation>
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
        <translation>Company</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Chave</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>Espécie</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Documento</source>
        <translation>Document</translation>
    </message>
    <message>
        <source>Descrição</source>
        <translation>Description</translation>
    </message>
</context>
<context>
    <name>Mensagens</name>
    <message>
        <source>.:: Advertência ::.</source>
        <translation>.:: Warning ::.</translation>
    </message>
    <message>
        <source>Erro</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Informação</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Erro desconhecido</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>Mensagem</source>
        <translation>Message</translation>
    </message>
</context>
<context>
    <name>MonitorImpressoras</name>
    <message>
        <source>Impressora %1 não responde ao pedido de estado (~HS): as etiquetas seguem para ela sem verificar se tem papel, ribbon ou cabeça fechada.</source>
        <translation>Printer %1 does not answer the status request (~HS): labels are sent to it without checking for paper, ribbon or a closed head.</translation>
    </message>
</context>
<context>
    <name>PainelLinha</name>
    <message>
        <source>Caixas por minuto na última hora</source>
        <translation>Boxes per minute in the last hour</translation>
    </message>
    <message>
        <source>Boas</source>
        <translation>Good</translation>
    </message>
    <message>
        <source>Falhas</source>
        <translation>Failures</translation>
    </message>
    <message>
        <source>Ritmo nominal</source>
        <translation>Nominal pace</translation>
    </message>
    <message>
        <source>Falhas do dia por código</source>
        <translation>Failures of the day by code</translation>
    </message>
    <message>
        <source>Caixas boas do dia</source>
        <translation>Good boxes of the day</translation>
    </message>
    <message>
        <source>Tempo por caixa (ms)</source>
        <translation>Time per box (ms)</translation>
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
        <translation>allowed</translation>
    </message>
    <message>
        <source>Produto</source>
        <translation>Product</translation>
    </message>
    <message>
        <source>Descrição</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Caixas</source>
        <translation>Boxes</translation>
    </message>
    <message>
        <source>Líquido (kg)</source>
        <translation>Net (kg)</translation>
    </message>
    <message>
        <source>Média (kg)</source>
        <translation>Average (kg)</translation>
    </message>
    <message>
        <source>Padrão (kg)</source>
        <translation>Standard (kg)</translation>
    </message>
    <message>
        <source>Dif. (kg)</source>
        <translation>Diff. (kg)</translation>
    </message>
    <message>
        <source>Painel sem leitura: %1</source>
        <translation>Panel not read: %1</translation>
    </message>
    <message>
        <source>Boas %1</source>
        <translation>Good %1</translation>
    </message>
    <message>
        <source>Falhas %1</source>
        <translation>Failures %1</translation>
    </message>
    <message>
        <source>Caixas boas do dia: %1%</source>
        <translation>Good boxes of the day: %1%</translation>
    </message>
    <message>
        <source>Caixas boas do dia: sem registros</source>
        <translation>Good boxes of the day: no records</translation>
    </message>
    <message>
        <source>Tempo da estação por caixa: p50 %1 ms, p95 %2 ms (últimas %3 caixas).</source>
        <translation>Station time per box: p50 %1 ms, p95 %2 ms (last %3 boxes).</translation>
    </message>
    <message>
        <source>Tempo da estação por caixa: nenhuma caixa ainda.</source>
        <translation>Station time per box: no box yet.</translation>
    </message>
    <message>
        <source>O ritmo nominal (%1 caixas/min) permite %2 ms por caixa.</source>
        <translation>The nominal pace (%1 boxes/min) allows %2 ms per box.</translation>
    </message>
    <message>
        <source>A linha não tem ritmo nominal.</source>
        <translation>The line has no nominal pace.</translation>
    </message>
    <message>
        <source>(sem produto)</source>
        <translation>(no product)</translation>
    </message>
</context>
<context>
    <name>Perifericos</name>
    <message>
        <source>Porta de Comunicação parametrizada &quot;%1&quot; não existe ou está indisponível.</source>
        <translation>The configured communication port &quot;%1&quot; does not exist or is unavailable.</translation>
    </message>
    <message>
        <source>Dispositivo desconhecido.</source>
        <translation>Unknown device.</translation>
    </message>
    <message>
        <source>Entre em contato com o suporte técnico!</source>
        <translation>Please contact technical support!</translation>
    </message>
    <message>
        <source>Aviso</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>Atenção! Balança não localizada! Verifique se a Balança está ligada e conectada na Estação de Trabalho!!</source>
        <translation>Attention! Scale not found! Check that the scale is switched on and connected to the workstation!!</translation>
    </message>
    <message>
        <source>Porta de Comunicação parametrizada &quot;%1:%2&quot; não existe ou está indisponível.</source>
        <translation>The configured communication port &quot;%1:%2&quot; does not exist or is unavailable.</translation>
    </message>
    <message>
        <source>dispositivo desligado</source>
        <translation>device unplugged</translation>
    </message>
</context>
<context>
    <name>ProducaoAutomatizada</name>
    <message>
        <source>Data/hora do servidor é muito diferente do computador local.</source>
        <translation>Server date/time is very different from the local computer.</translation>
    </message>
    <message>
        <source>Aviso</source>
        <translation>Notice</translation>
    </message>
</context>
<context>
    <name>ReportViewer</name>
    <message>
        <source>Gerando o relatório...</source>
        <translation>Generating the report...</translation>
    </message>
    <message>
        <source>Página %1 de %2</source>
        <translation>Page %1 of %2</translation>
    </message>
</context>
<context>
    <name>SaidaImpressora</name>
    <message>
        <source>Problemas ao abrir conexão com a porta %1 da impressora !</source>
        <translation>Problems opening the connection to printer port %1!</translation>
    </message>
    <message>
        <source>Problemas ao abrir a porta %1 da impressora !</source>
        <translation>Problems opening printer port %1!</translation>
    </message>
    <message>
        <source>Problemas ao enviar dados para a impressora !</source>
        <translation>Problems sending data to the printer!</translation>
    </message>
    <message>
        <source>Problemas ao fechar a conexão com a impressora !</source>
        <translation>Problems closing the connection to the printer!</translation>
    </message>
    <message>
        <source>Problemas ao ler o arquivo de impressão &quot;%1&quot;!</source>
        <translation>Problems reading the print file &quot;%1&quot;!</translation>
    </message>
    <message>
        <source>Código Técnico do Erro =&gt; %1</source>
        <translation>Technical error code =&gt; %1</translation>
    </message>
    <message>
        <source>Impressora Padrão não localizada !<byte value="xd"/>Caso não exista impressora Padrão Instale uma ou use impressão diretamente para porta da Impressora selecionando por exemplo a porta &quot;LPT1&quot;!</source>
        <translation>Default printer not found!<byte value="xd"/>If there is no default printer, install one or print straight to the printer port, choosing for example the port &quot;LPT1&quot;!</translation>
    </message>
    <message>
        <source>Problemas ao adicionar a impressão na fila de Impressão!</source>
        <translation>Problems adding the job to the print queue!</translation>
    </message>
    <message>
        <source>Problemas ao escalonar impressão na fila de Impressão!</source>
        <translation>Problems scheduling the job in the print queue!</translation>
    </message>
    <message>
        <source>Problemas ao transferir dados da impressão para fila de Impressão!</source>
        <translation>Problems transferring the print data to the print queue!</translation>
    </message>
</context>
<context>
    <name>TF_Erro</name>
    <message>
        <source>Copiar informações técnicas</source>
        <translation>Copy technical information</translation>
    </message>
    <message>
        <source>Fechar</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>TF_PesquisaGlobal</name>
    <message>
        <source>Modo de Pesquisa:</source>
        <translation>Search mode:</translation>
    </message>
    <message>
        <source>Conteúdo</source>
        <translation>Contains</translation>
    </message>
    <message>
        <source>Considera o conteúdo do campo para executar a pesquisa</source>
        <translation>Searches the whole content of the field</translation>
    </message>
    <message>
        <source>Iniciado por</source>
        <translation>Starts with</translation>
    </message>
    <message>
        <source>Considera o início do campo para executar a pesquisa</source>
        <translation>Searches the start of the field</translation>
    </message>
    <message>
        <source>Finalizado por</source>
        <translation>Ends with</translation>
    </message>
    <message>
        <source>Considera o final do campo para executar a pesquisa</source>
        <translation>Searches the end of the field</translation>
    </message>
    <message>
        <source>Erro no filtro!</source>
        <translation>Error in the filter!</translation>
    </message>
</context>
<context>
    <name>TF_PesquisaGlobal5Report</name>
    <message>
        <source>Localiza um registro</source>
        <translation>Finds a record</translation>
    </message>
    <message>
        <source>Ativos</source>
        <translation>Active</translation>
    </message>
    <message>
        <source>Inativos</source>
        <translation>Inactive</translation>
    </message>
    <message>
        <source>Selecionar Todos</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>Desmarcar Todos</source>
        <translation>Clear All</translation>
    </message>
    <message>
        <source>Inverter Seleção</source>
        <translation>Invert Selection</translation>
    </message>
    <message>
        <source>Informe uma das situações, &quot;Ativo&quot; ou &quot;Inativo&quot; !</source>
        <translation>Choose one of the states, &quot;Active&quot; or &quot;Inactive&quot;!</translation>
    </message>
</context>
<context>
    <name>TF_Preview</name>
    <message>
        <source>Imprime</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Ir para página ...</source>
        <translation>Go to page ...</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>Sair</source>
        <translation>Exit</translation>
    </message>
</context>
<context>
    <name>TF_ProcessarContabilizacaoInconsistencia</name>
    <message>
        <source>Relação Inconsistências Contabilização</source>
        <translation>Accounting Posting Inconsistencies</translation>
    </message>
    <message>
        <source>Empresa:</source>
        <translation>Company:</translation>
    </message>
    <message>
        <source>Período:</source>
        <translation>Period:</translation>
    </message>
    <message>
        <source>Empresa</source>
        <translation>Company</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Chave</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>Espécie</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Documento</source>
        <translation>Document</translation>
    </message>
    <message>
        <source>Descrição</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Emissão:</source>
        <translation>Printed:</translation>
    </message>
    <message>
        <source>Pag.: %1</source>
        <translation>Page %1</translation>
    </message>
</context>
<context>
    <name>TF_ProducaoAutomatizada</name>
    <message>
        <source>Produção Automática - Asuan</source>
        <translation>Automated Production - Asuan</translation>
    </message>
    <message>
        <source>Linha de Produção</source>
        <translation>Production Line</translation>
    </message>
    <message>
        <source>Data de Produção</source>
        <translation>Production Date</translation>
    </message>
    <message>
        <source>Estação de Trabalho</source>
        <translation>Workstation</translation>
    </message>
    <message>
        <source>Iniciar</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>dd/MM/yyyy</source>
        <translation>dd/MM/yyyy</translation>
    </message>
    <message>
        <source>Parado</source>
        <translation>Stopped</translation>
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
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Tabela de Erros PLC/ERP</source>
        <translation>PLC/ERP Error Table</translation>
    </message>
    <message>
        <source>Legendas:</source>
        <translation>Legend:</translation>
    </message>
    <message>
        <source>Erros gerais</source>
        <translation>General errors</translation>
    </message>
    <message>
        <source>Caixa já utilizada</source>
        <translation>Box already used</translation>
    </message>
    <message>
        <source>F10</source>
        <translation>F10</translation>
    </message>
    <message>
        <source>- Parar Automação Asuan</source>
        <translation>- Stop Asuan automation</translation>
    </message>
    <message>
        <source>Monitorar</source>
        <translation>Monitor</translation>
    </message>
    <message>
        <source>Reiniciar Processo Automaticamente</source>
        <translation>Restart Process Automatically</translation>
    </message>
    <message>
        <source>Parar</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Produção Automática - Conexão Balança/Leitor Serial</source>
        <translation>Automated Production - Scale/Serial Reader Connection</translation>
    </message>
    <message>
        <source>Aguardando iniciar o processo...</source>
        <translation>Waiting for the process to start...</translation>
    </message>
    <message>
        <source>Linha de produção %1 não disponível para início automático.</source>
        <translation>Production line %1 is not available for automatic start.</translation>
    </message>
    <message>
        <source>Aguardando a pesagem...</source>
        <translation>Waiting for weighing...</translation>
    </message>
    <message>
        <source>Pare a estação antes de fechar.</source>
        <translation>Stop the station before closing.</translation>
    </message>
    <message>
        <source>Etiqueta da caixa %1</source>
        <translation>Label of box %1</translation>
    </message>
    <message>
        <source>Etiqueta de erro do registro %1</source>
        <translation>Error label of record %1</translation>
    </message>
    <message>
        <source>Esta etiqueta não é ZPL (layout de registros em texto): não há imagem para mostrar.</source>
        <translation>This label is not ZPL (a text record layout): there is no picture to show.</translation>
    </message>
    <message>
        <source>estado ainda não consultado</source>
        <translation>status not checked yet</translation>
    </message>
    <message>
        <source>Impressora %1: %2</source>
        <translation>Printer %1: %2</translation>
    </message>
    <message>
        <source>Parado: sem conexão com o banco de dados</source>
        <translation>Stopped: no connection to the database</translation>
    </message>
    <message>
        <source>Ligação perdida: %1. Nova tentativa em %2 s.</source>
        <translation>Link lost: %1. Trying again in %2 s.</translation>
    </message>
    <message>
        <source>Ligação restabelecida.</source>
        <translation>Link restored.</translation>
    </message>
    <message>
        <source>Painel da linha</source>
        <translation>Line panel</translation>
    </message>
    <message>
        <source>Impressora %1: estado não consultado (não é de rede)</source>
        <translation>Printer %1: state not queried (not a network printer)</translation>
    </message>
</context>
<context>
    <name>TGeraEtiquetaTesteira</name>
    <message>
        <source>Etiquetas : 1 de %1</source>
        <translation>Labels : 1 of %1</translation>
    </message>
    <message>
        <source>Etiquetas Impressas: %1 de %2</source>
        <translation>Labels printed: %1 of %2</translation>
    </message>
    <message>
        <source>Problemas com a impressão da Etiqueta Pallet!</source>
        <translation>Problems printing the pallet label!</translation>
    </message>
    <message>
        <source>Verifique a existência do Layout Informado(%1)!</source>
        <translation>Check that the given layout (%1) exists!</translation>
    </message>
    <message>
        <source>O Layout Informado(%1) encontra-se inativo! Por favor, verifique!</source>
        <translation>The given layout (%1) is inactive! Please check!</translation>
    </message>
    <message>
        <source>Etiqueta não impressa, faça a pesagem novamente.Layout (%1) ! Parametros: %2Total parametros: %3</source>
        <translation>Label not printed, weigh again. Layout (%1) ! Parameters: %2Total parameters: %3</translation>
    </message>
    <message>
        <source>Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !</source>
        <translation>Error printing the label. Check the print layout!</translation>
    </message>
    <message>
        <source>Problemas ao gerar Etiqueta Testeira! </source>
        <translation>Problems generating the box label! </translation>
    </message>
    <message>
        <source>Rastreabilidade Ativada para esta OP!</source>
        <translation>Traceability enabled for this order!</translation>
    </message>
    <message>
        <source>Quantidade de Peças informada (%1) ultrapassou a quantidade restante possível(%2) em Relação a Matéria Prima que Entrou na Produção!</source>
        <translation>The number of pieces given (%1) exceeds the remaining possible quantity (%2) for the raw material that entered production!</translation>
    </message>
    <message>
        <source>É necessário parametrizar o Código de Fábrica no Cadastro de Linhas de Produção! Linha código =&gt; %1</source>
        <translation>The plant code must be set in the production line register! Line code =&gt; %1</translation>
    </message>
    <message>
        <source>Data de Produção(%1) inválida!!</source>
        <translation>Invalid production date (%1)!!</translation>
    </message>
    <message>
        <source>A maior data possível setada nos parâmetros de Materiais (parâmetro &quot;Dias Futuro Estoque&quot;) é %1.</source>
        <translation>The latest date allowed by the Materials settings (&quot;Dias Futuro Estoque&quot; setting) is %1.</translation>
    </message>
    <message>
        <source>Altere o parâmetro ou modifique a data de produção na Ordem de Produção.</source>
        <translation>Change the setting or the production date of the production order.</translation>
    </message>
    <message>
        <source>Data de Validade(%1) inválida!!</source>
        <translation>Invalid expiry date (%1)!!</translation>
    </message>
    <message>
        <source>Ordem de Produção não Iniciada pelo Controle de Produção!</source>
        <translation>Production order not started by production control!</translation>
    </message>
    <message>
        <source>Rendimento ativado!!!</source>
        <translation>Yield control enabled!!!</translation>
    </message>
    <message>
        <source>Produto %1 não possui &quot;parâmetro de rendimento&quot; cadastrado.</source>
        <translation>Product %1 has no &quot;yield setting&quot; registered.</translation>
    </message>
    <message>
        <source>Processo abortado!</source>
        <translation>Process aborted!</translation>
    </message>
    <message>
        <source>Atenção! Saldo a produzir insuficiente! Quantidade recepcionada: %1 Kg, Quantidade Produzida %2 Kg. Ordem de Recebimento %3 de %4 ID. Rastreio: %5</source>
        <translation>Attention! Not enough left to produce! Quantity received: %1 kg, quantity produced %2 kg. Receiving order %3 of %4 ID. Trace: %5</translation>
    </message>
    <message>
        <source>Ordem de Produção não informada!</source>
        <translation>Production order not given!</translation>
    </message>
    <message>
        <source>É necessário Informar!</source>
        <translation>It must be given!</translation>
    </message>
    <message>
        <source>Informe o Lote!</source>
        <translation>Enter the lot!</translation>
    </message>
    <message>
        <source>Informe o Produto!</source>
        <translation>Enter the product!</translation>
    </message>
    <message>
        <source>Informe a Quantidade de Peças!</source>
        <translation>Enter the number of pieces!</translation>
    </message>
    <message>
        <source>Tara inválida, não pode ser negativa!</source>
        <translation>Invalid tare, it cannot be negative!</translation>
    </message>
    <message>
        <source>Peso inválido!</source>
        <translation>Invalid weight!</translation>
    </message>
    <message>
        <source>Peso 0(zerado)!</source>
        <translation>Weight 0 (zero)!</translation>
    </message>
    <message>
        <source>Quantidade inferior à quantidade mínima exigida para cada caixa!</source>
        <translation>Quantity below the minimum required for each box!</translation>
    </message>
    <message>
        <source>( Mínimo: %1 )</source>
        <translation>( Minimum: %1 )</translation>
    </message>
    <message>
        <source>Quantidade superior à quantidade máxima permitida para cada caixa! ( Máximo: %1 )</source>
        <translation>Quantity above the maximum allowed for each box! ( Maximum: %1 )</translation>
    </message>
    <message>
        <source>Item em Pausa!</source>
        <translation>Item paused!</translation>
    </message>
    <message>
        <source>Item já concluído!</source>
        <translation>Item already completed!</translation>
    </message>
    <message>
        <source>Operação não permitida! Já existe lançamento de produção manual para este produto %1 e OP %2 !</source>
        <translation>Operation not allowed! A manual production entry already exists for product %1 and order %2!</translation>
    </message>
    <message>
        <source>Idioma não cadastrado para o produto selecionado!</source>
        <translation>No language registered for the selected product!</translation>
    </message>
    <message>
        <source>Deve estar entre %1 e %2</source>
        <translation>Must be between %1 and %2</translation>
    </message>
</context>
<context>
    <name>TListaErros</name>
    <message>
        <source>Não leitura de pré-etiqueta na balança</source>
        <translation>Pre-label not read at the scale</translation>
    </message>
    <message>
        <source>Não leitura de peso na balança</source>
        <translation>Weight not read at the scale</translation>
    </message>
    <message>
        <source>Peso fora do range ou diferente com o primário</source>
        <translation>Weight out of range or different from the primary</translation>
    </message>
    <message>
        <source>Código não gerado no encaixotamento (Caixa não existe)</source>
        <translation>Code not generated at boxing (box does not exist)</translation>
    </message>
    <message>
        <source>Código com etiqueta de caixa gerada (Caixa já utilizada)</source>
        <translation>Code already has a box label (box already used)</translation>
    </message>
    <message>
        <source>Código sem ordem de produção</source>
        <translation>Code without a production order</translation>
    </message>
    <message>
        <source>Peso médio não coincide com pesagem</source>
        <translation>Average weight does not match the weighing</translation>
    </message>
    <message>
        <source>Peso abaixo do permitido</source>
        <translation>Weight below the allowed</translation>
    </message>
    <message>
        <source>Peso acima do permitido</source>
        <translation>Weight above the allowed</translation>
    </message>
    <message>
        <source>ERROR_0010: Não leitura de quantidade de peças</source>
        <translation>ERROR_0010: Piece count not read</translation>
    </message>
    <message>
        <source>Quantidade de peças abaixo do permitido</source>
        <translation>Piece count below the allowed</translation>
    </message>
    <message>
        <source>Quantidade de peças acima do permitido</source>
        <translation>Piece count above the allowed</translation>
    </message>
    <message>
        <source>Quantidade de OP acima do permitido</source>
        <translation>Production order quantity above the allowed</translation>
    </message>
    <message>
        <source>Linha de produção não está ativa ou não pertence a linha automática</source>
        <translation>Production line is not active or is not an automated line</translation>
    </message>
    <message>
        <source>Utilização de peso padrão fora do limite mínimo e máximo permitidos</source>
        <translation>Standard weight outside the allowed minimum and maximum</translation>
    </message>
    <message>
        <source>Item já concluído!</source>
        <translation>Item already completed!</translation>
    </message>
    <message>
        <source>Quantidade de peça informada ultrapassou a quantidade restante possível em relação a matéria prima que entrou na produção!</source>
        <translation>The piece count exceeds what is left of the raw material that entered production!</translation>
    </message>
    <message>
        <source>Coleta de amostra não realizada!</source>
        <translation>Sample not collected!</translation>
    </message>
    <message>
        <source>Layout de etiqueta com diferença no tamanho de caracteres permitidos.</source>
        <translation>Label layout differs from the allowed number of characters.</translation>
    </message>
    <message>
        <source>Caixa selecionada para Coleta de Amostra.</source>
        <translation>Box selected for sample collection.</translation>
    </message>
    <message>
        <source>O.P já atingiu a quantidade de peso programada para este produto.</source>
        <translation>The production order has already reached the weight planned for this product.</translation>
    </message>
    <message>
        <source>Falta pesar o restante da O.P</source>
        <translation>The rest of the production order is still to be weighed</translation>
    </message>
    <message>
        <source>Erro na impressão da etiqueta testeira</source>
        <translation>Error printing the front label</translation>
    </message>
    <message>
        <source>Erro ao montar estrutura de leitura: Quantidade de tag&apos;s divergente</source>
        <translation>Error building the reading structure: tag count does not match</translation>
    </message>
    <message>
        <source>Erro ao buscar nomes da tag&apos;s na tabela de parâmetros</source>
        <translation>Error fetching the tag names from the parameter table</translation>
    </message>
    <message>
        <source>Tag referente ao servidor divergente ou não parametrizada</source>
        <translation>Server tag does not match or is not configured</translation>
    </message>
    <message>
        <source>Tag referente ao identificador de leitura divergente ou não parametrizada</source>
        <translation>Reading identifier tag does not match or is not configured</translation>
    </message>
    <message>
        <source>Tag referente aos dados da balança divergente ou não parametrizada</source>
        <translation>Scale data tag does not match or is not configured</translation>
    </message>
    <message>
        <source>Tag referente a confirmação de leitura divergente ou não parametrizada</source>
        <translation>Reading confirmation tag does not match or is not configured</translation>
    </message>
    <message>
        <source>Erro geral</source>
        <translation>General error</translation>
    </message>
    <message>
        <source>Tabela de Erros do PLC / ERP</source>
        <translation>PLC / ERP Error Table</translation>
    </message>
    <message>
        <source>Código DataMatrix</source>
        <translation>DataMatrix Code</translation>
    </message>
    <message>
        <source>Descrição do Erro</source>
        <translation>Error Description</translation>
    </message>
    <message>
        <source>Página %1 de %2</source>
        <translation>Page %1 of %2</translation>
    </message>
</context>
<context>
    <name>TModeloGradeProducao</name>
    <message>
        <source>Registro</source>
        <translation>Recorded</translation>
    </message>
    <message>
        <source>Serial</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>Produto</source>
        <translation>Product</translation>
    </message>
    <message>
        <source>Descrição</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Peso Bruto</source>
        <translation>Gross Weight</translation>
    </message>
    <message>
        <source>Tara</source>
        <translation>Tare</translation>
    </message>
    <message>
        <source>Peso Liquido</source>
        <translation>Net Weight</translation>
    </message>
    <message>
        <source>Qtd</source>
        <translation>Qty</translation>
    </message>
    <message>
        <source>OP</source>
        <translation>Order</translation>
    </message>
    <message>
        <source>Número</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>Mensagem</source>
        <translation>Message</translation>
    </message>
</context>
<context>
    <name>TPesquisaBase</name>
    <message>
        <source>&amp;Pesquisar</source>
        <translation>&amp;Search</translation>
    </message>
    <message>
        <source>&amp;Localizar</source>
        <translation>&amp;Find</translation>
    </message>
    <message>
        <source>Pesquisa </source>
        <translation>Search </translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancela</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancela</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>&amp;Maiúsculas</source>
        <translation>&amp;Upper case</translation>
    </message>
    <message>
        <source>Mi&amp;núsculas</source>
        <translation>&amp;Lower case</translation>
    </message>
    <message>
        <source>&amp;Idêntico</source>
        <translation>&amp;Exact</translation>
    </message>
    <message>
        <source>Contendo</source>
        <translation>Contains</translation>
    </message>
    <message>
        <source>Iniciado</source>
        <translation>Starts with</translation>
    </message>
    <message>
        <source>Finalizado</source>
        <translation>Ends with</translation>
    </message>
</context>
<context>
    <name>TThreadLeitura</name>
    <message>
        <source>Executando Processo...</source>
        <translation>Running the process...</translation>
    </message>
    <message>
        <source>Lendo Peso...</source>
        <translation>Reading the weight...</translation>
    </message>
    <message>
        <source>Validando Retorno Server Aplipack...</source>
        <translation>Validating the Aplipack server reply...</translation>
    </message>
    <message>
        <source>Erro</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Erro na Rotina de Pesagem Genérica. Erro:</source>
        <translation>Error in the generic weighing routine. Error:</translation>
    </message>
    <message>
        <source>Mensagem da etiqueta da caixa %1 fechada pelo operador</source>
        <translation>Label message of box %1 closed by the operator</translation>
    </message>
    <message>
        <source>não identificado</source>
        <translation>not identified</translation>
    </message>
    <message>
        <source>nenhuma</source>
        <translation>none</translation>
    </message>
    <message>
        <source>Linha aguardando o operador: caixa %1 (pré-etiqueta %2), produto %3, layout %4, impressora %5: %6</source>
        <translation>Line waiting for the operator: box %1 (pre-label %2), product %3, layout %4, printer %5: %6</translation>
    </message>
    <message>
        <source>Aguardando o operador: mensagem da etiqueta da caixa %1</source>
        <translation>Waiting for the operator: label message of box %1</translation>
    </message>
    <message>
        <source>Etiqueta de erro da caixa %1 não impressa: %2</source>
        <translation>Error label of box %1 not printed: %2</translation>
    </message>
    <message>
        <source>Tag %1 (%2) não recebeu &quot;%3&quot;: %4</source>
        <translation>Tag %1 (%2) did not receive &quot;%3&quot;: %4</translation>
    </message>
    <message>
        <source>Conexão de %1 recusada: o equipamento da linha é %2</source>
        <translation>Connection from %1 refused: the line&apos;s equipment is %2</translation>
    </message>
    <message>
        <source>Não foi possível abrir a porta de comunicação &quot;</source>
        <translation>Could not open the communication port &quot;</translation>
    </message>
    <message>
        <source>Aviso</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>ATENÇÃO! Não existem balanças parametrizadas. Por favor verifique.</source>
        <translation>ATTENTION! No scales are configured. Please check.</translation>
    </message>
    <message>
        <source>ATENÇÃO! Terminal sem porta serial configurada. Por favor verifique.</source>
        <translation>ATTENTION! Terminal without a configured serial port. Please check.</translation>
    </message>
    <message>
        <source>Balança de rede &quot;%1&quot;: %2</source>
        <translation>Network scale &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>ERP Disponível - Aguardando Retorno Server Aplipack...</source>
        <translation>ERP ready - Waiting for the Aplipack server reply...</translation>
    </message>
    <message>
        <source>ERP Disponível - Aguardando...</source>
        <translation>ERP ready - Waiting...</translation>
    </message>
    <message>
        <source>Equipamento %1 conectado</source>
        <translation>Equipment %1 connected</translation>
    </message>
    <message>
        <source>Equipamento %1 desconectado</source>
        <translation>Equipment %1 disconnected</translation>
    </message>
    <message>
        <source>leitor %1 (%2)</source>
        <translation>reader %1 (%2)</translation>
    </message>
    <message>
        <source>balança %1 (%2)</source>
        <translation>scale %1 (%2)</translation>
    </message>
    <message>
        <source>servidor Aplipack %1:%2</source>
        <translation>Aplipack server %1:%2</translation>
    </message>
    <message>
        <source>balança de rede %1:%2</source>
        <translation>network scale %1:%2</translation>
    </message>
    <message>
        <source>porta %1 da estação</source>
        <translation>station port %1</translation>
    </message>
    <message>
        <source>leitor %1</source>
        <translation>reader %1</translation>
    </message>
    <message>
        <source>balança %1</source>
        <translation>scale %1</translation>
    </message>
    <message>
        <source>Caixa não gravada no banco de dados nem no arquivo local: %1</source>
        <translation>Box not recorded in the database nor in the local file: %1</translation>
    </message>
    <message>
        <source>Caixa não gravada no banco de dados; guardada em %1: %2</source>
        <translation>Box not recorded in the database; kept in %1: %2</translation>
    </message>
    <message>
        <source>controlador de tags %1</source>
        <translation>tag controller %1</translation>
    </message>
    <message>
        <source>Caixa %1 (pré-etiqueta %2) enviada de novo pela linha: já etiquetada, é respondida sem nova etiqueta.</source>
        <translation>Box %1 (pre-label %2) sent again by the line: already labelled, answered without a new label.</translation>
    </message>
    <message>
        <source>Caixa %1 (pré-etiqueta %2) enviada de novo pela linha: registrada sem etiqueta confirmada, a etiqueta é impressa.</source>
        <translation>Box %1 (pre-label %2) sent again by the line: registered without a confirmed label, its label is printed.</translation>
    </message>
    <message>
        <source>Caixa %1 (pré-etiqueta %2) registrada sem etiqueta confirmada: a estação parou. A etiqueta é impressa de novo.</source>
        <translation>Box %1 (pre-label %2) registered without a confirmed label: the station stopped. Its label is printed again.</translation>
    </message>
    <message>
        <source>Etiqueta da caixa %1 (pré-etiqueta %2) não impressa: será impressa quando a linha enviar a caixa de novo.</source>
        <translation>Label of box %1 (pre-label %2) not printed: it will be printed when the line sends the box again.</translation>
    </message>
    <message>
        <source>Parada durante a pesagem: a caixa da pré-etiqueta %1 foi abandonada, sem registro. Passe-a novamente.</source>
        <translation>Stopped during weighing: the box of pre-label %1 was left without a record. Pass it again.</translation>
    </message>
    <message>
        <source>Etiqueta da caixa %1 não impressa: %2</source>
        <translation>Label of box %1 not printed: %2</translation>
    </message>
    <message>
        <source>Quadro não processado (%1): %2</source>
        <translation>Frame not processed (%1): %2</translation>
    </message>
</context>
</TS>
